// protedit-text: protedit's text-form options, started by protedit for
// --export, --import and --check with protedit's own command line.
#include "list_options.h"
#include "options.h"

int main(int argc, char** argv) {
  const vt::ProteditOptions options = vt::ReadProteditOptions(argc, argv);
  if (vt::IsListOption(options.action)) vt::RunListOption(options);
  return vt::RunOptionAction(options);
}
