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
///   5 Layout:  [5 textBytes puts names commandBytes] then for each put
///              [nameBytes rows cols complex global], then the put names,
///              the command and the names, as text
///   6 Pass:    [6] then re [im] of each put of the last layout
/// A layout has no reply; it is kept until the next one. A pass stores
/// its puts, then runs as an Execute of the layout's command and names,
/// so a block's put, command and reads cost one request.
/// Replies are four float64 words [status a b c] and their payload:
///   Execute, Pass, Version: [0 textBytes] and the text ("??? " +
///     Octave's message when the command failed); then, for an Execute or
///     a Pass, one Get reply for each of its space-separated names (base
///     workspace), so that outputs read right after a command need no
///     round trip;
///   Get: [0 rows cols complex] and the real part, then the imaginary part
///     when complex, column by column; [1 messageBytes] and Octave's
///     message when it fails;
///   Put (also each put of a Pass): nothing, unless it fails:
///     [2 messageBytes] and the message, ahead of the reply to the next
///     request.
/// The first reply [0 0 0 0] says the loop is ready. Names reach the loop
/// checked (valid identifiers; workspace "base" or "global").
extern const char* const kServerScript;

}  // namespace zol::automation
