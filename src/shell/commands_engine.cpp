// Commands of the on-device engine, its models, calibration and tiers, and the cloud relay.
#include "shell/command_support.h"

namespace shell::handlers {

Answer runnable_tiers(const App&, CommandArgs&) { return not_built("runnable_tiers"); }

Answer detect_gpu(const App&, CommandArgs&) { return not_built("detect_gpu"); }

Answer delete_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("delete_quiren_model");
}

Answer import_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  PARLUNE_ARG(source_path, std::string, "sourcePath");
  (void)model_id, (void)source_path;
  return not_built("import_quiren_model");
}

Answer cancel_quiren_download(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("cancel_quiren_download");
}

Answer select_quiren_model(const App&, CommandArgs& args) {
  PARLUNE_ARG(model_id, std::string, "modelId");
  (void)model_id;
  return not_built("select_quiren_model");
}

Answer quiren_models(const App&, CommandArgs&) { return not_built("quiren_models"); }

Answer quiren_status(const App&, CommandArgs&) { return not_built("quiren_status"); }

Answer hardware_profile(const App&, CommandArgs&) { return not_built("hardware_profile"); }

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

Answer transcribe_quiren(const App&, CommandArgs& args) {
  PARLUNE_ARG(audio_base64, std::string, "audioBase64");
  PARLUNE_OPT(model_id, std::string, "modelId");
  PARLUNE_ARG(language, std::string, "language");
  PARLUNE_ARG(prompt_terms, std::vector<std::string>, "promptTerms");
  PARLUNE_ARG(mode, std::string, "mode");
  PARLUNE_ARG(source, std::string, "source");
  PARLUNE_ARG(profile, std::string, "profile");
  (void)audio_base64, (void)model_id, (void)language, (void)prompt_terms, (void)mode, (void)source, (void)profile;
  return not_built("transcribe_quiren");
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
