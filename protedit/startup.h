// The editor's start-up: the four protocol files made sure of, the banner,
// the list prompt and the opening of the chosen list.
#pragma once

#include <cstdint>

#include "editor.h"

namespace vt {

// Creates each missing protocol file (PROT_U, PROT_D, PROT_R, PROT_S, in
// this order) with the default entry. When a creation failed, ends the
// program through the run-time failure report, before any output, with the
// number of the last failed step. Writes nothing otherwise.
void EnsureProtocolFiles(Editor& ed);

// A blank line, the banner line, a blank line.
void WriteBanner(Console& con);

// Writes the list prompt and reads keys until R, S, U or D (any case),
// which is echoed and given; Esc writes "Terminated..." and ends the
// program with status 1. Other keys are ignored.
std::uint8_t AskListLetter(Console& con);

// Names the list's file, loads it (LoadProtocols) and ends three lines;
// white is current afterwards.
void OpenList(Editor& ed, std::uint8_t list_letter);

}  // namespace vt
