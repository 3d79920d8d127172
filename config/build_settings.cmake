# Build settings that identify the maker's infrastructure. Tests never read these: they inject
# their own hosts and keys through the configuration objects.
set(PARLUNE_IDENTIFIER "app.parlune.desktop" CACHE STRING "Application identifier (reverse-domain form)")
set(PARLUNE_DOWNLOAD_HOST "downloads.parlune.app" CACHE STRING "Host of model mirror and update manifest")
set(PARLUNE_WEBAPP_HOST "app.parlune.app" CACHE STRING "Web-application service host")
set(PARLUNE_API_HOST "api.parlune.app" CACHE STRING "API (transcription service) host")
set(PARLUNE_SUPPORT_EMAIL "support@parlune.app" CACHE STRING "Support e-mail address")
# Base64 of the two-line minisign public key file that update packages must be signed with.
set(PARLUNE_UPDATER_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEYwQTFGOTE2Q0VBN0EyQzQKUldURW9xZk9Gdm1oOERSUUk2ZVlvdTlVQ1JCV1NhdTlRV0FNUGdrR2F3K0R1ZXVIRkk0TEZIcDIK"
  CACHE STRING "Updater public key")
configure_file(${CMAKE_SOURCE_DIR}/config/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
