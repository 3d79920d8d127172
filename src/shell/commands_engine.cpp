// Commands of the on-device engine, its models, calibration and tiers, and the cloud relay.
// Each handler reads its arguments and calls the engine body with the engine's view of the app.
#include "engine/engine_status.h"
#include "engine/hardware_probe.h"
#include "engine/installed_models.h"
#include "engine/local_transcription.h"
#include "shell/command_support.h"
#include "shell/engine_services.h"

namespace shell::handlers {

Answer runnable_tiers(const App&, CommandArgs&) { return not_built("runnable_tiers"); }

Answer detect_gpu(const App& app, CommandArgs&) {
  auto ctx = engine_context(app);
  return value(ctx.hardware.detect_gpus(ctx.probe));
}

template <class T>
static Answer answer_of(const util::Result<T>& result) {
  if (!result) return util::error(result.error());
  return value(*result);
}

Answer delete_quiren_model(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  return answer_of(engine::delete_quiren_model(engine_context(app), model_id));
}

// Runs on the blocking pool (asynchronous in the table): the copy and hash of a large model file
// would otherwise hold the main thread.
Answer import_quiren_model(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  PARLUNE_ARG(source_path, std::string, "sourcePath");
  return answer_of(engine::import_quiren_model(engine_context(app), model_id, source_path));
}

Answer cancel_quiren_download(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("cancel_quiren_download");
}

Answer select_quiren_model(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  return answer_of(engine::select_quiren_model(engine_context(app), model_id));
}

Answer quiren_models(const App& app, CommandArgs&) { return value(engine::quiren_models(engine_context(app))); }

Answer quiren_status(const App& app, CommandArgs&) { return value(engine::quiren_status(engine_context(app))); }

Answer hardware_profile(const App& app, CommandArgs&) {
  auto ctx = engine_context(app);
  return value(engine::hardware_profile(ctx.hardware, ctx.probe, app.env()));
}

Answer finalize_calibration(const App&, CommandArgs& args) {
  PARLUNE_ARG(measured_medium_rtf, float, "measuredMediumRtf");
  PARLUNE_ARG(medium_model_id, std::string, "mediumModelId");
  (void)measured_medium_rtf, (void)medium_model_id;
  return not_built("finalize_calibration");
}

Answer rerun_benchmark(const App&, CommandArgs&) { return not_built("rerun_benchmark"); }

Answer write_runnable_tiers(const App&, CommandArgs& args) {
  PARLUNE_ARG(tiers, records::RunnableTiers, "tiers");
  (void)tiers;
  return not_built("write_runnable_tiers");
}

// Runs on the blocking pool (asynchronous in the table): the engine may take many seconds, and the
// windows, tray and hot keys must stay responsive meanwhile. The answers are the same.
Answer transcribe_quiren(const App& app, CommandArgs& args) {
  PARLUNE_ARG(audio_base64, std::string, "audioBase64");
  PARLUNE_OPT(model_id, std::string, "modelId");
  PARLUNE_ARG(language, std::string, "language");
  PARLUNE_ARG(prompt_terms, std::vector<std::string>, "promptTerms");
  PARLUNE_ARG(mode, std::string, "mode");
  PARLUNE_ARG(source, std::string, "source");
  PARLUNE_ARG(profile, std::string, "profile");
  engine::TranscribeRequest request{std::move(audio_base64), std::move(model_id), std::move(language),
                                    std::move(prompt_terms), std::move(mode),     std::move(source),
                                    std::move(profile)};
  return answer_of(engine::transcribe_quiren(engine_context(app), request));
}

Answer benchmark_tier(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("benchmark_tier");
}

Answer download_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("download_quiren_model");
}

Answer nimbra_transcription_request(const App&, CommandArgs& args) {
  PARLUNE_ARG(api_base_url, std::string, "apiBaseUrl");
  PARLUNE_OPT(authorization, std::string, "authorization");
  PARLUNE_OPT(user_id, std::string, "userId");
  PARLUNE_ARG(body, json::Value, "body");
  (void)api_base_url, (void)authorization, (void)user_id, (void)body;
  return not_built("nimbra_transcription_request");
}

}  // namespace shell::handlers
