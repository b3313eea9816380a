//===- KPropPage_MATLAB_Outputs.cpp - Rates of each output ----------------===//
#include "pages/KPropPage_MATLAB_Outputs.h"

#include "pages/PageStrings.h"

namespace zol::pages {

namespace {
// Supplies the wording with which KMatlabNodePage asks for two scalings per output node, both
// described to the user as factors on the rates of node 1; the class itself adds only this
// template, its title and the forwarded settings.
const KMatlabNodePage::Template kOutputsDialog = {
    "Use the following to adjust the sampling frequency and samples per "
    "symbol for each output node. The sampling frequency and samples per "
    "symbol for each output node is set to the sampling frequency and "
    "samples per symbol of node 1 multiplied by the scaling.",
    "Sampling frequency scaling:", "Samples per symbol scaling:",
    "Output node %d:", false};
}  // namespace

KPropPage_MATLAB_Outputs::KPropPage_MATLAB_Outputs(
    const NodePageSettings& settings)
    : KMatlabNodePage(kStrOutputs, kOutputsDialog, settings) {}

}  // namespace zol::pages
