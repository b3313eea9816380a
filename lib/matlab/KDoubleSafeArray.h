//===- KDoubleSafeArray.h - A safe array of doubles --------------*- C++
//-*-===//
#pragma once

#include "matlab/KSafeArray.h"

class KDoubleSafeArray : public KSafeArray<double, VT_R8> {};
