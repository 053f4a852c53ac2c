// cardsim: a bonus-card terminal on a pseudo-terminal, for trying the front
// desk without a terminal and for the tests.
//
//   cardsim --model jst7500|kb101s [--link PATH] [--pace [BAUD]]
//
// --pace plays the line at its real speed both ways: every byte takes one
// character time (1.04 ms at 9600 baud), at the speed the front desk set on
// the port, or at BAUD when given.
//
// Prints the pseudo-terminal's path (and makes PATH a link to it), then
// takes console commands on standard input ("help" lists them). Point the
// front desk at it with VELMO_COMPORT_<N>=PATH and "BounusM/C" = "1,N,9600,n,8,1"
// (JST7500) or "2,N,9600,n,8,1" (KB101S). At the end of standard input it
// keeps serving until it is interrupted.
#include <QGuiApplication>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cardpng.h"
#include "console.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage() {
  std::fprintf(stderr, "usage: cardsim --model jst7500|kb101s [--link PATH] [--pace [BAUD]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmo::cardsim;
  std::optional<Model> model;
  std::string link;
  int pacing = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--model" && i + 1 < argc) model = model_from_name(argv[++i]);
    else if (a == "--link" && i + 1 < argc) link = argv[++i];
    else if (a == "--pace") {
      pacing = PtyCardSim::line_speed;
      if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) {
        pacing = std::atoi(argv[++i]);
        if (pacing < 50) return usage();
      }
    } else return usage();
  }
  if (!model) return usage();

  PtyCardSim sim(*model);
  sim.set_pacing(pacing);
  std::string error;
  if (!sim.start(&error) || (!link.empty() && !sim.make_link(link, &error))) {
    std::fprintf(stderr, "cardsim: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::printf("cardsim %s on %s\n", model_name(*model), sim.path().c_str());
  if (pacing == PtyCardSim::line_speed) std::printf("paced at the line's speed\n");
  else if (pacing > 0) std::printf("paced at %d baud\n", pacing);
  if (!link.empty()) std::printf("linked %s -> %s\n", link.c_str(), sim.path().c_str());
  std::fflush(stdout);

  // Pictures need a GUI application; made on the first "png", off screen.
  std::unique_ptr<QGuiApplication> gui;
  int gui_argc = 1;
  PngWriter png = [&](const CardImage& card, const std::string& path, std::string* err) {
    if (!gui) {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      gui = std::make_unique<QGuiApplication>(gui_argc, argv);
    }
    return save_card_png(card, path, err);
  };

  std::string line;
  while (!g_stop && std::getline(std::cin, line)) {
    const ConsoleReply r = run_command(sim, line, png);
    std::fputs(r.text.c_str(), r.ok ? stdout : stderr);
    std::fflush(stdout);
    if (r.quit) return 0;
  }
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
