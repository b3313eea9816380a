//===- RandomSourceBase.h - The base of the random sources ------*- C++ -*-===//
//
// A source that draws one block of values per pass from a KRandomNumberSource.
// Its forward step settles, in this order:
//   seeds      RSEED, or when empty the hash of the block identifier (each
//              instance its own repeatable stream), written as `_RNDSD`
//              (`<source>._RNDSD` on a digital output);
//   algorithm  RNG ("RNG parameter invalid" for an unknown one);
//   range      SetupValueRange (default: LB, UB);
//   rate       SetupRate (default: SMPFRQ, SMPSYM, CTRFRQ);
//   block size BLKSZ;
// then writes `_SRC.<source>` = 0.0 and `_SRCID`. At each sweep point it
// sets up block buffering and reseeds, so every point draws the same values
// as a run of that point alone.
//
// A block says which of its parameters play these parts with
// ParameterIndices (0: the block has no such parameter) and fills its
// output in OnSimulationPass.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "model/KBaseOutputBlock.h"
#include "model/KSysSourceModel.h"
#include "random/KRandomNumberSource.h"

namespace zol::blocks {

class RandomSourceBase : public KSysSourceModel {
 public:
  /// Parameter indices of the parts a random source's parameters play; 0
  /// when the block has no such parameter (index 0 is always ID).
  struct ParamIndices {
    int32_t lowerBound, upperBound, seeds, algorithm, blockSize, rate,
        samplesPerSymbol, centerFrequency;
  };

  /// `sourceName`: the block's class name ("RND_D" ...).
  explicit RandomSourceBase(const char* sourceName);
  ~RandomSourceBase() override;

  /// The seed of a block without RSEED: the classic-locale
  /// std::collate<char> hash of its identifier, cut to 32 bits.
  static int32_t IdentifierSeed(const char* identifier);

 protected:
  /// LB and UB (each written as `<source>.LB`, `<source>.UB` when given;
  /// empty means unlimited); equal bounds throw "LB must not equal UB".
  virtual void SetupValueRange();
  /// The rate parameter as a sampling frequency (a symbol rate on a
  /// digital output), `_SMPSYM` from SMPSYM and the centre frequency from
  /// CTRFRQ, for the parameters the block has.
  virtual void SetupRate();
  virtual const ParamIndices& ParameterIndices() const = 0;

  /// The forward step of every random source.
  bool OnForwardProperties(KPropertySet& set) override;
  void OnInitParameters() override;

  /// This pass's output buffer (samplesPerPass x values per sample
  /// doubles); block buffering follows a changed block size. Throws when
  /// the host gives no buffer.
  double* PassBuffer();

  /// The next `count` values of the source on its range, in the order
  /// NextValue draws them and bit for bit what it gives (no levels), in
  /// one loop per block.
  void DrawUniform(double* out, int32_t count);

  /// The generator the source draws from, for blocks that draw whole
  /// blocks without the per-value mapping of NextValue.
  KRandomGenerator& ActiveGenerator() {
    // m_random owns it and is not const; the source only offers a const
    // view of it.
    return const_cast<KRandomGenerator&>(m_random.Generator());
  }

  /// `<source>.<suffix>`, e.g. "RND_D.M".
  std::string SourceProperty(const char* suffix) const;

  KRandomNumberSource m_random{0.0, 1.0, 0, nullptr, 0};
  int32_t m_samplesPerPass = 0;
  KBaseOutputBlock m_output{0, m_firstNode};

 private:
  int32_t m_bufferedSamples = 0;
};

}  // namespace zol::blocks
