/*
 * Tests the XSLT context's variable scoping, its node-list and current-node stacks, and its small
 * text and number helpers. The Scoping fixture installs two globals, and each test opens a frame
 * with PushScope before it binds anything. PushInnerScope nests inside a frame, while a further
 * PushScope starts a frame that hides the caller's locals. Seen and Text wrap lookup and value
 * creation, so expectations read as UTF-8 strings, with "(none)" for an unbound name.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_context_detail.h"

namespace wendrel::xslt {
namespace {

std::unique_ptr<xml::TXpValue> Text(const char16_t* text) {
  auto value = std::make_unique<xml::TXpValue>();
  value->SetAsString(text);
  return value;
}

// The value the name resolves to, as UTF-8, or "(none)" when FindVariable answers null, so a
// missing binding compares as an ordinary string.
std::string Seen(const TXpXSLContext& context, const char16_t* name) {
  const xml::TXpValue* value = context.FindVariable(name);
  return value ? xml::XpToUtf8(value->AsString()) : "(none)";
}

// Binds "g" and "p" as globals before each test. The context only points at the table, and globals
// is declared before context, so it is destroyed after it.
class Scoping : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.emplace(u"g", Text(u"global"));
    globals.emplace(u"p", Text(u"global p"));
    context.Globals = &globals;
  }
  TXpVariableTable globals;
  TXpXSLContext context;
};

// Rebinding v in an inner scope shadows the frame's binding, which returns only after both inner
// scopes are popped.
TEST_F(Scoping, InnerScopeHidesFrameVariableUntilPopped) {
  context.PushScope();
  context.BindVariable(u"v", Text(u"frame"));
  context.PushInnerScope();
  context.BindVariable(u"v", Text(u"inner"));
  EXPECT_EQ(Seen(context, u"v"), "inner");
  context.PushInnerScope();
  EXPECT_EQ(Seen(context, u"v"), "inner");  // every enclosing scope stays visible
  context.PopInnerScope();
  context.PopInnerScope();
  EXPECT_EQ(Seen(context, u"v"), "frame");
}

// Each iteration opens and pops its own inner scope, so item is bound afresh each time and is gone
// once the loop ends.
TEST_F(Scoping, EachIterationScopeStartsEmpty) {
  context.PushScope();
  for (const char16_t* item : {u"one", u"two"}) {
    context.PushInnerScope();
    context.BindVariable(u"item", Text(item));
    EXPECT_EQ(Seen(context, u"item"), xml::XpToUtf8(item));
    context.PopInnerScope();
  }
  EXPECT_EQ(Seen(context, u"item"), "(none)");
}

// A second PushScope models a template call. It hides the caller's locals, including the local
// that shadowed a global, shows the globals again, and holds the passed parameters until PopScope
// restores the caller.
TEST_F(Scoping, CalledTemplateSeesOnlyItsOwnFrameAndGlobals) {
  context.PushScope();
  context.BindVariable(u"callerVar", Text(u"caller"));
  context.BindVariable(u"g", Text(u"local g"));
  EXPECT_EQ(Seen(context, u"g"), "local g");  // a local hides the global
  TXpParamList params;
  params.emplace_back(u"q", Text(u"passed"));
  context.PushScope(std::move(params));
  EXPECT_EQ(Seen(context, u"callerVar"), "(none)");
  EXPECT_EQ(Seen(context, u"g"), "global");
  // ASSERT rather than EXPECT, because the next line dereferences the result.
  ASSERT_NE(context.FindPassedParam(u"q"), nullptr);
  EXPECT_EQ(xml::XpToUtf8(context.FindPassedParam(u"q")->AsString()), "passed");
  // A global of a parameter's name is no passed value: the parameter takes its default.
  EXPECT_EQ(context.FindPassedParam(u"p"), nullptr);
  context.PopScope();
  EXPECT_EQ(Seen(context, u"callerVar"), "caller");
  EXPECT_EQ(context.FindPassedParam(u"q"), nullptr);
}

// Frames are recycled after they close: the next invocation must start without anything the last one bound
// or was passed, in its frame or in its inner scopes.
TEST_F(Scoping, NextInvocationSeesNothingOfAClosedOne) {
  context.PushScope();
  for (const bool passes : {true, false}) {
    const char16_t* value = passes ? u"first" : u"second";
    SCOPED_TRACE(xml::XpToUtf8(value));
    TXpParamList params;
    // Only the first invocation passes q, so the second one checks that a recycled frame carries
    // no stale parameter.
    if (passes) params.emplace_back(u"q", Text(u"passed"));
    context.PushScope(std::move(params));
    EXPECT_EQ(Seen(context, u"v"), "(none)");
    EXPECT_EQ(Seen(context, u"w"), "(none)");
    EXPECT_EQ(Seen(context, u"g"), "global");
    EXPECT_EQ(context.FindPassedParam(u"q") != nullptr, passes);
    context.BindVariable(u"v", Text(value));
    // Shadowing g in one invocation must not leave the global hidden in the next one.
    context.BindVariable(u"g", Text(value));
    context.PushInnerScope();
    context.BindVariable(u"w", Text(value));
    EXPECT_EQ(Seen(context, u"w"), xml::XpToUtf8(value));
    context.PopScope();  // closed with its inner scope still open, as when an instruction throws
  }
  EXPECT_EQ(Seen(context, u"v"), "(none)");
  EXPECT_EQ(Seen(context, u"g"), "global");
}

// A second binding of the same name in the same scope is ignored rather than replacing the first.
TEST_F(Scoping, BindingTwiceKeepsTheFirstValue) {
  context.PushScope();
  context.BindVariable(u"v", Text(u"first"));
  context.BindVariable(u"v", Text(u"second"));
  EXPECT_EQ(Seen(context, u"v"), "first");
}

// Binding before any PushScope must throw std::logic_error with exactly this message. FAIL fails
// the test if nothing is thrown.
TEST_F(Scoping, BindingWithoutFrameIsAnInvariantViolation) {
  try {
    context.BindVariable(u"v", Text(u"x"));
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Local variable bindings not established.");
  }
}

// Each pop restores the previous top, and the last pop leaves null. Pushing a current node adds
// one reference and popping it drops that reference again.
TEST(XslContext, NodeListsAndInstructionStackNest) {
  TXpXSLContext context;
  xml::TXpNodeList first;
  xml::TXpNodeList second;
  context.PushNodeList(&first);
  context.PushNodeList(&second);
  EXPECT_EQ(context.CurrentNodeList, &second);
  context.PopNodeList();
  EXPECT_EQ(context.CurrentNodeList, &first);
  context.PopNodeList();
  EXPECT_EQ(context.CurrentNodeList, nullptr);

  xml::TXpDocument document;
  auto element = document.CreateElement(u"xsl:if");
  const int before = element->RefCount();
  context.PushCurrentNode(element.get());
  EXPECT_EQ(context.GetCurrentNode(), element.get());
  EXPECT_EQ(element->RefCount(), before + 1);
  context.PopCurrentNode();
  EXPECT_EQ(context.GetCurrentNode(), nullptr);
  EXPECT_EQ(element->RefCount(), before);
}

// TrimChar's two flags choose the leading and the trailing side. "00120" becomes "120" or "0012",
// and "000" trimmed on both sides is empty. TXpDouble reports IsSet only after SetValue.
TEST(XslContext, TrimCharAndDouble) {
  EXPECT_EQ(xml::XpToUtf8(TrimChar(u"00120", u'0', true, false)), "120");
  EXPECT_EQ(xml::XpToUtf8(TrimChar(u"00120", u'0', false, true)), "0012");
  EXPECT_EQ(xml::XpToUtf8(TrimChar(u"000", u'0', true, true)), "");
  std::u16string text = u"a";
  AppendChar(text, u'b');
  EXPECT_EQ(xml::XpToUtf8(text), "ab");
  TXpDouble number;
  EXPECT_FALSE(number.IsSet());
  number.SetValue(2.5);
  EXPECT_TRUE(number.IsSet());
  EXPECT_EQ(number.Value(), 2.5);
}

}  // namespace
}  // namespace wendrel::xslt
