// Model files on disk: where each catalogue model may lie under the engine homes, the persisted
// selection ("selected-model.txt" in the first home, written by temporary file and rename), the
// model a transcription uses when none is named, the free-space rule, and the four model commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "records/engine_records.h"
#include "util/result.h"

namespace engine {

// Every existing home/models/ggml-{id}.bin then home/whisper.cpp/models/ggml-{id}.bin, homes in order.
std::vector<std::filesystem::path> find_model_files(const EngineContext& ctx, const std::string& id);
// The first file of `id` that passes the inspection.
std::optional<std::filesystem::path> installed_model_file(const EngineContext& ctx, const std::string& id);
util::Result<std::filesystem::path> selected_model_path(const EngineContext& ctx);
std::optional<std::string> read_selected_model_id(const EngineContext& ctx);
util::Status write_selected_model(const EngineContext& ctx, const std::string& id);
// The file PARLUNE_WHISPER_MODEL names, when it exists: it stands for every model, so the status and
// every transcription use the same file.
std::optional<std::filesystem::path> model_override(const EngineContext& ctx);
std::optional<std::filesystem::path> resolve_model_path(const EngineContext& ctx);

util::Status free_space_check(const std::string& verb, const ModelCatalogRow& row, std::uint64_t base_bytes,
                              const std::string& description, std::uint64_t available,
                              const std::filesystem::path& folder);
util::Status check_disk_space_for_import(const EngineContext& ctx, const std::string& id, std::uint64_t length,
                                         const std::filesystem::path& folder);
util::Status check_disk_space_for_download(const EngineContext& ctx, const std::string& id,
                                           const std::filesystem::path& folder);

std::vector<records::ModelCatalogEntry> build_model_catalog_entries(const EngineContext& ctx,
                                                                    const std::optional<std::string>& selected);
std::vector<records::ModelCatalogEntry> quiren_models(const EngineContext& ctx);
util::Result<records::QuirenStatus> select_quiren_model(const EngineContext& ctx, const std::string& id);
util::Result<records::QuirenStatus> delete_quiren_model(const EngineContext& ctx, const std::string& id);
util::Result<records::QuirenStatus> import_quiren_model(const EngineContext& ctx, const std::string& id,
                                                        const std::filesystem::path& source);

}  // namespace engine
