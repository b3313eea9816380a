//===- Catalogue.h - Registration order of the block records ----*- C++ -*-===//
//
// Records attach to the host factory during static initialisation in this
// order, and remove themselves in reverse order at unload. Each block file
// places its record and node table with ZOL_INIT_ORDER(block, part).
//
//===----------------------------------------------------------------------===//
#pragma once

namespace zol::catalogue {

enum class Slot : int {
  BFILE_SNK,
  BFILE_SRC,
  SRC_R,
  SRC_C,
  SRC_D,
  RND_D,
  DPULSE,
  SIN_C,
  SIN_R,
  BER,
  SER,
  BER_EXT,
  SER_EXT,
  FER_EXT,
  SWEEP,
  BER_FL,
  FILE_SNK,
  FILE_SNK4,
  IMPLS_C,
  IMPLS_R,
  MATLAB,
  MATLAB4,
  MATLAB_SRC,
  MATLAB_SRC4,
  PROPVIEW,
  RND_C,
  RND_R,
  TPRPGSRC,
  TBPRPG,
  TFDBKCHK,
  TPROPFLTR,
  TPFGRD_RD,
  TPFGRD_BLD,
  TGRAYCHK,
  TPPROPCHK,
  TREPPTRN,
  TINSERR,
  VIT_TST,
  TSIMTIME,
  TST2IN,
  TST1IN,
  Count
};

/// What a block file constructs, in this order per block.
enum class Part : int { Record = 0, Nodes = 1 };

constexpr int kFirstPriority = 1000;
constexpr int Priority(Slot s, Part p) {
  return kFirstPriority + 2 * static_cast<int>(s) + static_cast<int>(p);
}
/// Library-wide objects built after every record.
constexpr int kLibraryObjectsPriority = Priority(Slot::Count, Part::Record);

}  // namespace zol::catalogue

#define ZOL_INIT_PRIORITY(n) __attribute__((init_priority(n)))
#define ZOL_INIT_ORDER(block, part)                                           \
  ZOL_INIT_PRIORITY(::zol::catalogue::Priority(::zol::catalogue::Slot::block, \
                                               ::zol::catalogue::Part::part))
