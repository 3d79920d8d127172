// What every command handler file shares: the answer type, argument-reading macros and the
// writers of answers. Handlers read their arguments in the table's order; the first failure is
// the answer and the body does not run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/capture_records.h"
#include "records/history_records.h"
#include "records/json.h"
#include "records/shell_records.h"
#include "records/tier_cache.h"
#include "shell/app.h"
#include "shell/command_args.h"

namespace shell::handlers {

using Answer = util::Result<std::string>;

// Reads a required argument into `var`, or returns the invalid-args answer.
#define PARLUNE_ARG(var, T, key)                        \
  auto var##_read = args.required<T>(key);              \
  if (!var##_read) return util::error(var##_read.error()); \
  T var = std::move(*var##_read)

// Reads an optional argument (missing or null is absent) into `var`.
#define PARLUNE_OPT(var, T, key)                        \
  auto var##_read = args.optional<T>(key);              \
  if (!var##_read) return util::error(var##_read.error()); \
  std::optional<T> var = std::move(*var##_read)

template <class T>
inline Answer value(const T& v) {
  return json::write_compact(v);
}

inline Answer null_answer() { return std::string("null"); }

inline Answer not_built(std::string_view name) {
  return util::error(std::string(name) + " is not available in this build.");
}

}  // namespace shell::handlers
