//===- KPropPage_MATLAB_Inputs.cpp - Matrix size of each input ------------===//
#include "pages/KPropPage_MATLAB_Inputs.h"

#include "pages/PageStrings.h"

namespace zol::pages {

namespace {
// Supplies the wording with which KMatlabNodePage asks for the matrix size of each input node; the
// class adds only this template and its title, and passes the settings on unchanged.
const KMatlabNodePage::Template kInputsDialog = {
    "Enter the number of rows and columns for each input node. The rows and "
    "columns define the matrices used to pass the data samples from the "
    "input nodes to MATLAB.",
    "# Rows:", "# Columns:", "Input Node %d:", true};
}  // namespace

KPropPage_MATLAB_Inputs::KPropPage_MATLAB_Inputs(
    const NodePageSettings& settings)
    : KMatlabNodePage(kStrInputs, kInputsDialog, settings) {}

}  // namespace zol::pages
