/*
 * Checks a formatting object against the structure rules of its kind: a required property, the
 * element children allowed, the children required and, for the root, that each page sequence names
 * a defined master. Each formatting-object child is asked to validate itself through ValidateFO
 * before the object's own required children are checked, and the first rule broken ends the check
 * with a formatted message.
 */
#include "output/fo_checks_detail.h"

#include "output/fo_object_detail.h"
#include "xml/messages.h"
#include "xslt/xsl_messages.h"

namespace wendrel::output {

namespace {

constexpr std::u16string_view kRequiresProperty = u"Formatting object %s requires a %s formatting property.";
constexpr std::u16string_view kRequiresChild = u"Formatting object %s requires a %s formatting object child.";
constexpr std::u16string_view kInvalidChild = u"%s invalid child of %s.";
constexpr std::u16string_view kUnknownMaster =
    u"Formatting object fo:page-sequence names the master %s, which no fo:layout-master-set child defines.";

// Calls visit with each part of list between separators; stops and answers true when visit does.
template <class Visit>
bool AnyPart(std::u16string_view list, std::u16string_view separator, Visit visit) {
  // With the separator " or ", "a or b" visits "a" and then "b"; the last part has no separator
  // after it, so at is npos and substr takes the rest of the list.
  while (!list.empty()) {
    const std::size_t at = list.find(separator);
    if (visit(list.substr(0, at))) return true;
    if (at == std::u16string_view::npos) break;
    list.remove_prefix(at + separator.size());
  }
  return false;
}

bool HasChildNamed(const TXpFormattingObject& object, std::u16string_view anyOf) {
  for (const auto& child : object.ChildNodes())
    if (child->NodeType() == xml::ELEMENT_NODE &&
        AnyPart(anyOf, u" or ", [&](std::u16string_view name) { return child->NodeName() == name; }))
      return true;
  return false;
}

// Always false, so a check can return it directly as its result.
bool Fail(std::u16string& message, std::u16string_view pattern, std::initializer_list<xml::XpFormatArg> args) {
  message = xml::XpFormat(pattern, args);
  return false;
}

// Every page sequence must name a master that the layout-master-set defines, or the filters would lay out
// pages of no size.
bool CheckPageMasters(const TXpFORoot& root, std::u16string& message) {
  // A root without a layout-master-set fails on its first page sequence; a root with no sequences
  // passes.
  const TXpFOLayoutMaster* masters = root.LayoutMasterSet();
  for (const TXpFormattingObject* sequence : root.PageSequences()) {
    const std::u16string name = sequence->GetAttribute(u"master-name");
    if (!masters || !masters->FindMaster(name)) return Fail(message, kUnknownMaster, {xslt::XslQuote(name)});
  }
  return true;
}

}  // namespace

bool XpCheckFormattingObject(TXpFormattingObject& object, std::u16string& message) {
  // Cleared first, so a passing check leaves no message from an earlier call.
  message.clear();
  const TXpFOCheck* check = XpFOCheckOf(object.FOKind());
  // A number outside the table has no rules and passes.
  if (!check) return true;
  const std::u16string& name = object.NodeName();
  if (!check->requiredProperty.empty() && !AnyPart(check->requiredProperty, u" or ", [&](std::u16string_view property) {
        return object.HasAttribute(std::u16string(property));
      }))
    return Fail(message, kRequiresProperty, {name, check->requiredProperty});
  for (const auto& child : object.ChildNodes()) {
    if (child->NodeType() != xml::ELEMENT_NODE) continue;
    // An empty list of allowed children lets any element child through.
    if (!check->allowedChildren.empty() && !AnyPart(check->allowedChildren, u" ", [&](std::u16string_view allowed) {
          return child->NodeName() == allowed;
        }))
      return Fail(message, kInvalidChild, {child->NodeName(), name});
    // A failing child leaves its own message in place, which this object passes on unchanged.
    if (TXpFormattingObject* fo = XpAsFO(child.get()); fo && !fo->ValidateFO(message)) return false;
  }
  for (const TXpFOChildNeed& need : check->requiredChildren)
    if (!need.anyOf.empty() && !HasChildNamed(object, need.anyOf))
      return Fail(message, kRequiresChild, {name, need.shownAs.empty() ? need.anyOf : need.shownAs});
  // Page masters are checked last, only after the children and the required children have passed.
  if (object.FOKind() == foRoot) return CheckPageMasters(static_cast<const TXpFORoot&>(object), message);
  return true;
}

}  // namespace wendrel::output
