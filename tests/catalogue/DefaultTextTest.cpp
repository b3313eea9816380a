//===- DefaultTextTest.cpp - Every default text reads as an expression ----===//
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Expression.h"
#include "registry/PluginFixture.h"
#include "zol/platform/text.h"

namespace {

TEST(CatalogueDefaults, EveryDefaultParsesAndNamesOnlySystemOptions) {
  zol::test::LoadedPlugin plugin;
  ASSERT_EQ(plugin.Records().size(), 41u);
  // The system options a default may refer to.
  const std::set<std::string> options = {"_BLKSZ", "_SMPSYM", "_DRATE",
                                         "_SMPFRQ", "_CTRFRQ", "_Z0", "_TAMB"};
  // Text parameters whose default is a bare text rather than an expression;
  // the host takes such a default as the text itself.
  std::set<std::string> bareTexts;
  int checked = 0;
  for (IKElementRecord* rec : plugin.Records()) {
    const wchar_t* blockName = nullptr;
    rec->GetName(&blockName);
    int32_t n = 0;
    rec->GetNumParams(&n);
    for (int32_t p = 0; p < n; ++p) {
      IKParamDef* def = nullptr;
      rec->GetParamDef(p, &def);
      const wchar_t* name = nullptr;
      const wchar_t* text = nullptr;
      def->GetName(&name);
      def->GetDefault(&text);
      std::string where = zol::platform::ToUtf8(blockName) + "." +
                          zol::platform::ToUtf8(name);
      std::string expr = zol::platform::ToUtf8(text);
      int32_t type = 0;
      def->GetType(&type);
      if (type == 4) continue;  // the identifier is a name, not an expression
      try {
        for (const std::string& ref : zol::engine::Parse(expr))
          EXPECT_TRUE(options.count(ref) || ref == "j")  // j: imaginary unit
              << where << " refers to " << ref;
      } catch (const zol::engine::ExpressionError& e) {
        if (type == 3) bareTexts.insert(where);
        else ADD_FAILURE() << where << ": \"" << expr << "\": " << e.what();
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(bareTexts, std::set<std::string>{"PROPVIEW.BKPROP"});
}

}  // namespace
