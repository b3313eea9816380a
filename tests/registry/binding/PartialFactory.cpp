//===- PartialFactory.cpp - A factory library missing most entries --------===//
#include "zol/platform/com.h"

struct IKElementRecord;
extern "C" HRESULT ZOL_AttachEleRecord(IKElementRecord*) { return S_OK; }
