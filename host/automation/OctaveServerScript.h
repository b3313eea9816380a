//===- OctaveServerScript.h - The request loop run inside Octave -*- C++ -*-===//
#pragma once

namespace zol::automation {

/// Name of the function the script defines (and of its file, plus ".m").
inline constexpr const char* kServerFunction = "zolsim_serve";

/// The Octave function that serves requests. Called as
/// zolsim_serve(requestPath, replyPath). Every request is eight float64
/// header words, then its texts as bytes, then its float64 data:
///   1 Execute: [1 commandBytes]            command
///   2 Put:     [2 nameBytes wsBytes rows cols complex]  name ws re [im]
///   3 Get:     [3 nameBytes wsBytes]       name ws
/// Every reply is four float64 words [status a b c] and its payload:
///   status 0, Execute: a = text bytes, then the text;
///   status 0, Put: nothing; Get: a = rows, b = cols, c = complex, then the
///     real part and, when complex, the imaginary part, column by column;
///   status 1: a = message bytes, then Octave's message.
/// The first reply [0 0 0 0] says the loop is ready.
extern const char* const kServerScript;

}  // namespace zol::automation
