//===- KSystemModelBasic.cpp - The direct base of every block ---*- C++ -*-===//
#include "model/KSystemModelBasic.h"

KSystemModelBasic::~KSystemModelBasic() = default;
