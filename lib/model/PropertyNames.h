//===- PropertyNames.h - Names of the propagated properties -----*- C++ -*-===//
//
// Values are SI (s, Hz, W) unless stated. Text-valued properties are marked.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cfloat>
#include <cstdint>

namespace zol::prop {

inline constexpr const char kTStep[] = "_TSTEP";      // time step, s
inline constexpr const char kSTStep[] = "_STSTEP";    // suggested time step, s
inline constexpr const char kPData[] = "_PDATA";      // 1 own _TSTEP, 0 _STSTEP
inline constexpr const char kBpTStep[] = "_BPTSTP";   // 0 source fixed the rate
inline constexpr const char kSmpSym[] = "_SMPSYM";    // samples per symbol
inline constexpr const char kBsFrq[] = "_BSFRQ";      // centre frequency, Hz
inline constexpr const char kIsMsg[] = "_ISMSG";      // modulated 0/1
inline constexpr const char kSCtrFrq[] = "_SCTRFRQ";  // secondary centre freq.
inline constexpr const char kSIsMsg[] = "_SISMSG";    // secondary modulated
inline constexpr const char kRF[] = "_RF";            // RF marking 0/1
inline constexpr const char kPType[] = "_PTYPE";      // unit kind of the signal
inline constexpr const char kAlphSz[] = "_ALPHSZ";    // alphabet size M
inline constexpr const char kBitW[] = "_BITW";        // bits per symbol
inline constexpr const char kSDly[] = "_SDLY";        // signal delay, s
inline constexpr const char kFDly[] = "_FDLY";        // filter delay, s
inline constexpr const char kT0[] = "_T0";            // start time, s
inline constexpr const char kPSigBw[] = "_PSIGBW";    // signal bandwidth, Hz
inline constexpr const char kPToneB[] = "_PTONEB";    // tone marker
inline constexpr const char kPhsRot[] = "_PHSROT";    // phase rotation, rad
inline constexpr const char kSPwr[] = "_SPWR";        // signal power, W
inline constexpr const char kFrmSz[] = "_FRMSZ";      // frame size, symbols
inline constexpr const char kPatLen[] = "_PATLEN";    // pattern length
inline constexpr const char kQueDSrc[] =
    "_QUE.DSRC";                                  // text: queue of a source
inline constexpr const char kSrc[] = "_SRC";      // text: source name
inline constexpr const char kSrcId[] = "_SRCID";  // text: source identifier
inline constexpr const char kIqCh[] = "_IQCH";    // I/Q channel selection

}  // namespace zol::prop

namespace zol::model {

/// The undefined double and integer values.
inline constexpr double kUndefined = DBL_MAX;
inline constexpr int32_t kUndefinedInt = 0x7FFFFFFF;
/// The single value that marks a text property on the host interface.
inline constexpr double kTextMarker = -DBL_MAX;
/// Values at least this large in magnitude count as above zero.
inline constexpr double kAboveZero = 1e-30;

inline bool IsDefined(double v) { return v != kUndefined; }
inline bool IsAboveZero(double v) { return v >= kAboveZero; }

}  // namespace zol::model
