// protedit: the external protocol editor of the Vantorel board.
#include <vector>

#include "command_loop.h"
#include "editor.h"
#include "list_options.h"
#include "options.h"
#include "startup.h"
#include "text_helper.h"

int main(int argc, char** argv) {
  // The command line as given, for the text-form helper: reading the
  // options may reorder argv.
  const std::vector<char*> given(argv, argv + argc + 1);
  const vt::ProteditOptions options = vt::ReadProteditOptions(argc, argv);
  if (vt::IsListOption(options.action)) vt::RunTextHelper(given.data());
  if (options.action != vt::ProteditAction::kEdit) return vt::RunOptionAction(options);
  vt::Editor ed;
  vt::ConsoleSetup setup;
  setup.program_name = "protedit";
  setup.colour_escapes = vt::TerminfoColourEscapes;
  vt::StartConsole(ed.con, setup);
  ed.edited_flag = false;
  vt::EnsureProtocolFiles(ed);
  vt::WriteBanner(ed.con);
  const std::uint8_t list_letter = vt::AskListLetter(ed.con);
  vt::OpenList(ed, list_letter);
  vt::RunCommandLoop(ed);
}
