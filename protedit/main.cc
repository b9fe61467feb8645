// protedit: the external protocol editor of the Vantorel board.
#include "command_loop.h"
#include "editor.h"
#include "list_options.h"
#include "options.h"
#include "startup.h"
#include "terminfo_colour.h"

// Picks one of three paths from the parsed options; only kEdit builds an Editor, starts its
// console and goes on to the command loop.
int main(int argc, char** argv) {
  const vt::ProteditOptions options = vt::ReadProteditOptions(argc, argv);
  // Does not return: it starts a console of its own and ends the program with the option's status.
  if (vt::IsListOption(options.action)) vt::RunListOption(options);
  if (options.action != vt::ProteditAction::kEdit) return vt::RunOptionAction(options);
  vt::Editor ed;
  vt::ConsoleSetup setup;
  setup.program_name = "protedit";
  setup.colour_escapes = vt::TerminfoColourEscapes;
  setup.charset = vt::ChosenCharset(options.charset);
  vt::StartConsole(ed.con, setup);
  ed.edited_flag = false;
  vt::EnsureProtocolFiles(ed);
  vt::WriteBanner(ed.con);
  const std::uint8_t list_letter = vt::AskListLetter(ed.con);
  vt::OpenList(ed, list_letter);
  // Should the loop return, main ends with status 0.
  vt::RunCommandLoop(ed);
}
