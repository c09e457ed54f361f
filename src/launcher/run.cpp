#include "launcher/run.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "assets/asset_service.h"
#include "assets/own_origin.h"
#include "build_settings.h"
#include "game_window/game_address.h"
#include "game_window/setup.h"
#include "launcher/descriptor.h"
#include "launcher/fatal.h"
#include "launcher/window_scripts.h"
#include "page_bridge/bridge.h"
#include "page_bridge/invoke_key.h"
#include "shell/app.h"
#include "shell/opener.h"
#include "shell/web_process_sandbox.h"

namespace orvane {
namespace {

const char* describe(url::Error error) {
  switch (error) {
    case url::Error::kInvalidUrl:
      return "the address is not a valid URL";
    case url::Error::kInvalidBase:
      return "the base address is not a valid URL";
  }
  return "unknown URL error";
}

constexpr const char* kCannotStart =
    "impossible de lancer le client Orvane Curulix : Rizedadodo Française";

constexpr std::size_t kDescriptorStackSize = std::size_t{8} * 1024 * 1024;
constexpr int kLargeBufferThreshold = 256 * 1024;

// The descriptor is large (the permission catalogue), so it is built on a thread with a stack of
// its own size, which is joined before the shell starts.
ClientDescriptor build_descriptor_on_thread() {
  struct Job {
    std::optional<ClientDescriptor> descriptor;
  } job;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, kDescriptorStackSize);
  pthread_t thread{};
  if (status == 0) {
    status = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          auto* job = static_cast<Job*>(data);
          if (auto built = build_descriptor(kGameHost)) job->descriptor = std::move(*built);
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) fatal("unable to create thread with 8MiB stack", std::strerror(status));
  pthread_join(thread, nullptr);

  if (!job.descriptor) fatal("the generated application context failed during creation");
  return std::move(*job.descriptor);
}

// Frames of other sites run in the web process, so it is confined wherever the engine's sandbox
// can start. Where it cannot, the game still opens, and the player is told in one line.
bool sandbox_starts() {
  const char* why = nullptr;
  switch (shell::check_web_process_sandbox()) {
    case shell::SandboxStart::kStarts:
    case shell::SandboxStart::kSwitchedOff:
      return true;
    case shell::SandboxStart::kNoBubblewrap:
      why = "bubblewrap n'est pas installé";
      break;
    case shell::SandboxStart::kNoBusProxy:
      why = "xdg-dbus-proxy n'est pas installé";
      break;
    case shell::SandboxStart::kNoNamespaces:
      why = "le système ne permet pas d'espaces de noms utilisateur";
      break;
  }
  std::fprintf(stderr,
               "orvane: le bac à sable des pages web ne peut pas démarrer sur cette machine (%s) ;"
               " le jeu s'ouvre sans lui\n",
               why);
  return false;
}

}  // namespace

void run() {
  // Pages can send bodies of many megabytes. A fixed threshold keeps every large buffer in its
  // own mapping, returned to the system when freed; glibc's sliding threshold would otherwise
  // grow to 32 MiB and keep such buffers in the heap for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, kLargeBufferThreshold);

  ClientDescriptor descriptor = build_descriptor_on_thread();

  shell::AppBuilder builder;
  auto invoke_key = bridge::make_invoke_key();
  if (!invoke_key) fatal(kCannotStart, invoke_key.error());

  // The bridge is made whole, with the commands that reach the facilities.
  auto bridge = std::make_shared<const bridge::Bridge>(
      std::move(*invoke_key), std::move(descriptor.access_policy), bridge::client_commands());
  bridge::install_page_bridge(builder, bridge);

  auto start_address = game_address(kGameHost);
  if (!start_address) fatal("URL du jeu invalide", describe(start_address.error()));
  builder.setup([address = *start_address, bridge,
                 page_api = descriptor.config.app.global_page_api](shell::App& app) {
    return set_up_main_window(app, address, [bridge, page_api](const std::string& label) {
      return window_scripts(*bridge, label, page_api);
    });
  });
  assets::install_own_origin(builder, assets::window_origin(*start_address),
                             descriptor.config.security.content_security_policy);

  shell::Descriptor shell_parts = shell_descriptor(descriptor);
  shell_parts.web_process_sandbox = sandbox_starts();
  auto app = builder.build(std::move(shell_parts));
  if (!app) {
    switch (app.error().kind) {
      case shell::BuildError::Kind::kHandedOver:
        // A launch while the client runs (a double click on the icon) brings up the running
        // window; two processes on one web data directory would lose the game's stored data.
        std::exit(0);
      case shell::BuildError::Kind::kToolkit:
        fatal("Failed to initialize gtk backend!", app.error().message);
      // The running instance holds the game's data, so this launch cannot start; and it cannot
      // bring that instance's window up either. The player is told which of the two it is.
      case shell::BuildError::Kind::kInstanceSilent:
        fatal(kCannotStart, "le client déjà lancé utilise les données du jeu et ne répond pas");
      case shell::BuildError::Kind::kInstanceUnreachable:
        fatal(kCannotStart,
              "le client déjà lancé utilise les données du jeu, mais un autre programme a pris "
              "son nom sur le bus de session : il ne peut pas être appelé");
      case shell::BuildError::Kind::kOther:
        break;
    }
    fatal(kCannotStart, app.error().message);
  }

  // The application reacts to none of the shell's events and never prevents an exit.
  const int status = shell::run(*app, [](shell::App&, shell::RunEvent) {});
  std::exit(status);
}

}  // namespace orvane
