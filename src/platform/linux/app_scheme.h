// The pages' own URI scheme: every request on parlune-app://localhost is answered from the embedded
// asset table through the page server's rule, with its content type and, for pages, the security
// policy in the response headers. Anything else is a real 404 response.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_context.h"

namespace platform::linux_backend {

// Registers the scheme on `web_context`; `app` must outlive it.
void register_app_scheme(WebKitWebContext* web_context, const config::AppContext* app);

// The page URL for a window definition's url ("index.html" -> "parlune-app://localhost/index.html").
std::string app_page_url(std::string_view url);

// True when `uri` belongs to the pages' origin.
bool is_app_origin(const char* uri);

}  // namespace platform::linux_backend
