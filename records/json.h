// The JSON forms of the program's records: read a record from file text or from a command argument,
// write it compact or indented. Readers return the record or the failure text; writers cannot fail.
//
//   json::parse(text)            -> util::Result<json::Value>  (command arguments)
//   json::read_arg<T>(value)     -> util::Result<T>  members in ascending key order, no positions
//   json::read_text<T>(text)     -> util::Result<T>  members in text order, " at line L column C"
//   json::write_compact(x)       -> std::string      no white space
//   json::write_indented(x)      -> std::string      two-space indent, no final line break
//   json::null_text()            -> "null"           (so does json::write_compact(std::nullopt))
#pragma once

#include <string>
#include <string_view>

#include "records/json_codec.h"
#include "records/json_text.h"
#include "records/json_value.h"
#include "records/json_writer.h"
#include "util/result.h"

namespace json {

template <class T>
util::Result<T> read_arg(const Value& value) {
  ReadContext ctx;
  T out{};
  if (!Codec<T>::read(value, ctx, out)) return util::error(ctx.take_error());
  return out;
}

template <class T>
util::Result<T> read_text(std::string_view text) {
  auto node = parse_node(text);
  if (!node) return util::error(node.error());
  ReadContext ctx(text);
  T out{};
  if (!Codec<T>::read(*node, ctx, out)) return util::error(ctx.take_error());
  return out;
}

template <class T>
std::string write_compact(const T& value) {
  Writer w(Layout::compact);
  Codec<T>::write(w, value);
  return w.take();
}

template <class T>
std::string write_indented(const T& value) {
  Writer w(Layout::indented);
  Codec<T>::write(w, value);
  return w.take();
}

inline std::string null_text() { return "null"; }

}  // namespace json
