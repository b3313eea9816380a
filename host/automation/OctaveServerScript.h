//===- OctaveServerScript.h - The request loop run inside Octave -*- C++
//-*-===//
#pragma once

namespace zol::automation {

/// Name of the function the script defines (and of its file, plus ".m").
inline constexpr const char* kServerFunction = "zolsim_serve";

/// The Octave function that serves requests. Called as
/// zolsim_serve(requestPath, replyPath). Every request is eight float64
/// header words, then its text as bytes, then its float64 data:
///   1 Execute: [1 commandBytes namesBytes names]     command names
///   2 Put:     [2 nameBytes global rows cols complex] name re [im]
///   3 Get:     [3 nameBytes global]                  name
///   4 Version: [4]
/// Replies are four float64 words [status a b c] and their payload:
///   Execute, Version: [0 textBytes] and the text ("??? " + Octave's
///     message when the command failed); then, for an Execute, one Get
///     reply for each of its space-separated names (base workspace), so
///     that outputs read right after a command need no round trip;
///   Get: [0 rows cols complex] and the real part, then the imaginary part
///     when complex, column by column; [1 messageBytes] and Octave's
///     message when it fails;
///   Put: nothing, unless it fails: [2 messageBytes] and the message,
///     ahead of the reply to the next request.
/// The first reply [0 0 0 0] says the loop is ready. Names reach the loop
/// checked (valid identifiers; workspace "base" or "global").
extern const char* const kServerScript;

}  // namespace zol::automation
