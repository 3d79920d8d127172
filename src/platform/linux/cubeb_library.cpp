// libcubeb opened on first use, when a cue plays or the microphone is opened: the program defines
// the libcubeb functions it calls, with the library's own names and signatures, and each forwards
// to the library loaded by the first call. Without the library (or one of these functions in it)
// each fails with CUBEB_ERROR, so the audio services report their usual failures.

// Declared without cubeb's "default" visibility, so that the forwarders below can be hidden.
#define CUBEB_EXPORT
#include <cubeb/cubeb.h>

#include "util/shared_library.h"

namespace {

struct Cubeb {
  decltype(&cubeb_init) init;
  decltype(&cubeb_destroy) destroy;
  decltype(&cubeb_get_max_channel_count) get_max_channel_count;
  decltype(&cubeb_get_min_latency) get_min_latency;
  decltype(&cubeb_get_preferred_sample_rate) get_preferred_sample_rate;
  decltype(&cubeb_enumerate_devices) enumerate_devices;
  decltype(&cubeb_device_collection_destroy) device_collection_destroy;
  decltype(&cubeb_register_device_collection_changed) register_device_collection_changed;
  decltype(&cubeb_stream_init) stream_init;
  decltype(&cubeb_stream_start) stream_start;
  decltype(&cubeb_stream_stop) stream_stop;
  decltype(&cubeb_stream_destroy) stream_destroy;
};

// The functions, or nullptr when the library cannot be used.
const Cubeb* library() {
  return util::load_once<Cubeb>("libcubeb.so.0", [](util::SharedLibrary& lib, Cubeb& f) {
    lib.resolve(f.init, "cubeb_init");
    lib.resolve(f.destroy, "cubeb_destroy");
    lib.resolve(f.get_max_channel_count, "cubeb_get_max_channel_count");
    lib.resolve(f.get_min_latency, "cubeb_get_min_latency");
    lib.resolve(f.get_preferred_sample_rate, "cubeb_get_preferred_sample_rate");
    lib.resolve(f.enumerate_devices, "cubeb_enumerate_devices");
    lib.resolve(f.device_collection_destroy, "cubeb_device_collection_destroy");
    lib.resolve(f.register_device_collection_changed, "cubeb_register_device_collection_changed");
    lib.resolve(f.stream_init, "cubeb_stream_init");
    lib.resolve(f.stream_start, "cubeb_stream_start");
    lib.resolve(f.stream_stop, "cubeb_stream_stop");
    lib.resolve(f.stream_destroy, "cubeb_stream_destroy");
  });
}

}  // namespace

// The program exports its functions (GTK's link flags ask for that), and an exported definition
// takes the place of the library's own one in the library's internal calls: these stay inside the
// program.
#pragma GCC visibility push(hidden)

int cubeb_init(cubeb** context, const char* context_name, const char* backend_name) {
  const Cubeb* f = library();
  return f ? f->init(context, context_name, backend_name) : CUBEB_ERROR;
}

void cubeb_destroy(cubeb* context) {
  if (const Cubeb* f = library()) f->destroy(context);
}

int cubeb_get_max_channel_count(cubeb* context, uint32_t* max_channels) {
  const Cubeb* f = library();
  return f ? f->get_max_channel_count(context, max_channels) : CUBEB_ERROR;
}

int cubeb_get_min_latency(cubeb* context, cubeb_stream_params* params, uint32_t* latency_frames) {
  const Cubeb* f = library();
  return f ? f->get_min_latency(context, params, latency_frames) : CUBEB_ERROR;
}

int cubeb_get_preferred_sample_rate(cubeb* context, uint32_t* rate) {
  const Cubeb* f = library();
  return f ? f->get_preferred_sample_rate(context, rate) : CUBEB_ERROR;
}

int cubeb_enumerate_devices(cubeb* context, cubeb_device_type type, cubeb_device_collection* collection) {
  const Cubeb* f = library();
  return f ? f->enumerate_devices(context, type, collection) : CUBEB_ERROR;
}

int cubeb_device_collection_destroy(cubeb* context, cubeb_device_collection* collection) {
  const Cubeb* f = library();
  return f ? f->device_collection_destroy(context, collection) : CUBEB_ERROR;
}

int cubeb_register_device_collection_changed(cubeb* context, cubeb_device_type type,
                                             cubeb_device_collection_changed_callback callback, void* user) {
  const Cubeb* f = library();
  return f ? f->register_device_collection_changed(context, type, callback, user) : CUBEB_ERROR;
}

int cubeb_stream_init(cubeb* context, cubeb_stream** stream, const char* stream_name, cubeb_devid input_device,
                      cubeb_stream_params* input_params, cubeb_devid output_device, cubeb_stream_params* output_params,
                      uint32_t latency_frames, cubeb_data_callback data_callback, cubeb_state_callback state_callback,
                      void* user) {
  const Cubeb* f = library();
  return f ? f->stream_init(context, stream, stream_name, input_device, input_params, output_device, output_params,
                            latency_frames, data_callback, state_callback, user)
           : CUBEB_ERROR;
}

int cubeb_stream_start(cubeb_stream* stream) {
  const Cubeb* f = library();
  return f ? f->stream_start(stream) : CUBEB_ERROR;
}

int cubeb_stream_stop(cubeb_stream* stream) {
  const Cubeb* f = library();
  return f ? f->stream_stop(stream) : CUBEB_ERROR;
}

void cubeb_stream_destroy(cubeb_stream* stream) {
  if (const Cubeb* f = library()) f->stream_destroy(stream);
}

#pragma GCC visibility pop
