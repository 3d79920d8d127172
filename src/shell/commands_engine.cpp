// Commands of the on-device engine, its models, calibration and tiers, and the cloud relay.
// Each handler reads its arguments and calls the engine body with the engine's view of the app.
#include "engine/calibration.h"
#include "engine/engine_status.h"
#include "engine/hardware_probe.h"
#include "engine/installed_models.h"
#include "engine/local_transcription.h"
#include "engine/model_download.h"
#include "engine/nimbra.h"
#include "engine/runnable_tiers.h"
#include "shell/command_support.h"
#include "shell/engine_services.h"

namespace shell::handlers {

// Turns named arguments into typed values, calls one engine function per command and wraps its
// outcome as an Answer. Most calls get an engine context built for that one call, while state that
// must outlast a command, such as the running downloads and the quitting flag, is borrowed from
// the app. An engine error becomes the command's error, and an operation with nothing to report
// answers null on success.
Answer runnable_tiers(const App& app, CommandArgs&) {
  auto tiers = engine::runnable_tiers(engine_context(app));
  if (!tiers) return util::error(tiers.error());
  return value(*tiers);
}

Answer detect_gpu(const App& app, CommandArgs&) {
  // Held in a local because two of its members are needed together: the probe, and the inputs it
  // works from, among them the clock and the cache path.
  auto ctx = engine_context(app);
  return value(ctx.hardware.detect_gpus(ctx.probe));
}

// For results whose value is itself the answer. Handlers that answer null on success, such as
// rerun_benchmark and write_runnable_tiers, test their result by hand instead.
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

Answer cancel_quiren_download(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  // Uses the same shared download state that download_quiren_model gives to the engine; that is
  // how a cancel sent as a separate command can reach a download by its model id.
  return value(engine::cancel_quiren_download(app.state().downloads, model_id));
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

Answer finalize_calibration(const App& app, CommandArgs& args) {
  // Nothing is measured in this handler: the figure and the model it belongs to both come from the
  // caller and go to the engine together.
  PARLUNE_ARG(measured_medium_rtf, float, "measuredMediumRtf");
  PARLUNE_ARG(medium_model_id, std::string, "mediumModelId");
  return answer_of(engine::finalize_calibration(engine_context(app), measured_medium_rtf, medium_model_id));
}

Answer rerun_benchmark(const App& app, CommandArgs&) {
  // Only the failure matters here. On success the result's content is dropped and the answer is
  // null.
  auto removed = engine::rerun_benchmark(engine_context(app));
  if (!removed) return util::error(removed.error());
  return null_answer();
}

Answer write_runnable_tiers(const App& app, CommandArgs& args) {
  PARLUNE_ARG(tiers, records::RunnableTiers, "tiers");
  auto written = engine::write_runnable_tiers(engine_context(app), tiers);
  if (!written) return util::error(written.error());
  return null_answer();
}

// Runs on the blocking pool (asynchronous in the table): the engine may take many seconds, and the
// windows, tray and hot keys must stay responsive meanwhile. The answers are the same.
Answer transcribe_quiren(const App& app, CommandArgs& args) {
  PARLUNE_ARG(audio_base64, std::string, "audioBase64");
  // The one optional argument of this command; when it is absent the request still goes out, and
  // the engine deals with the missing id.
  PARLUNE_OPT(model_id, std::string, "modelId");
  PARLUNE_ARG(language, std::string, "language");
  PARLUNE_ARG(prompt_terms, std::vector<std::string>, "promptTerms");
  PARLUNE_ARG(mode, std::string, "mode");
  PARLUNE_ARG(source, std::string, "source");
  PARLUNE_ARG(profile, std::string, "profile");
  // Filled by position. Language, mode, source and profile are all plain strings, so a changed
  // order here or in the struct would still compile and mix them up. The moves spare a copy of the
  // audio text, which can be large.
  engine::TranscribeRequest request{std::move(audio_base64), std::move(model_id), std::move(language),
                                    std::move(prompt_terms), std::move(mode),     std::move(source),
                                    std::move(profile)};
  return answer_of(engine::transcribe_quiren(engine_context(app), request));
}

Answer benchmark_tier(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  // The calibration settings come from the app's engine settings rather than from a constant, so a
  // caller that builds the app with other settings changes the run limit too.
  return answer_of(engine::benchmark_tier(engine_context(app), model_id, app.engine().calibration));
}

Answer download_quiren_model(const App& app, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  // Borrows the app by reference, so the sink must not be kept beyond the app's life. Events go
  // out through it while the engine works; the command's own answer follows once the engine call
  // returns.
  auto sink = [&app](std::string_view event, const std::string& payload) { app.emit_all(event, payload); };
  return answer_of(
      engine::download_quiren_model(engine_context(app), app.engine().download, app.state().downloads, sink, model_id));
}

Answer nimbra_transcription_request(const App& app, CommandArgs& args) {
  PARLUNE_ARG(api_base_url, std::string, "apiBaseUrl");
  PARLUNE_OPT(authorization, std::string, "authorization");
  PARLUNE_OPT(user_id, std::string, "userId");
  PARLUNE_ARG(body, json::Value, "body");
  // Also filled by position: authorization and user id have the same type, so swapping them would
  // not be caught by the compiler.
  engine::NimbraRequest request{std::move(api_base_url), std::move(authorization), std::move(user_id), std::move(body)};
  engine::NimbraSettings settings = engine::nimbra_settings(app.context().identity.version);
  // Points at the live flag instead of copying its value, so a quit that begins after the request
  // has started can still be seen. The flag must outlive the request.
  settings.cancel = &app.state().lifecycle.quitting;
  return answer_of(engine::nimbra_transcription_request(request, settings));
}

}  // namespace shell::handlers
