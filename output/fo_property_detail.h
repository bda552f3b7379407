#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xml/node.h"
#include "xml/ref.h"

namespace wendrel::output {

// Node type of a formatting property. Properties live only in property groups, never in a child list.
inline constexpr int FO_PROPERTY_NODE = 50;

// One formatting property (name and value) of a formatting object.
class TXpFoProperty : public xml::TXpNode {
 public:
  TXpFoProperty(std::u16string_view name, std::u16string value);

  const std::u16string& Name() const { return NodeName(); }
  // Also decides whether children inherit the property.
  void SetName(std::u16string_view name);
  const std::u16string& Value() const { return NodeValue(); }
  void SetValue(std::u16string value);
  bool Inheritable = true;
  // True for a copy taken from the parent's group.
  bool Inherited = false;
  // The copy children inherit: made once and shared by every group that inherits this property, so a deep
  // tree holds one inherited node per set property instead of one per element.
  const xml::Ref<TXpFoProperty>& InheritedCopy() const;

 protected:
  xml::Ref<xml::TXpNode> CloneShallow() const override;

 private:
  mutable xml::Ref<TXpFoProperty> inheritedCopy_;
};

// True for the properties children never inherit (margins, breaks, spaces, the background colour).
bool XpFoPropertyInherits(std::u16string_view name);

// The properties of one formatting object, by name. A group holds few properties, so they sit in a vector
// and are found by comparing names directly.
class TXpFoPropertyGroup {
 public:
  TXpFoPropertyGroup() = default;
  virtual ~TXpFoPropertyGroup() = default;
  TXpFoPropertyGroup(const TXpFoPropertyGroup&) = delete;
  TXpFoPropertyGroup& operator=(const TXpFoPropertyGroup&) = delete;

  // "" when the property is not set. The reference holds until the property is next set.
  const std::u16string& Get(std::u16string_view name) const;
  TXpFoProperty* Find(std::u16string_view name) const;
  // Replaces any property of that name. With checkInheritance the property is inherited unless its name is
  // one of those children never inherit; without it, it is never inherited.
  void Set(const std::u16string& name, std::u16string value, bool checkInheritance = true);
  // Sets the value only where the group holds no non-empty value of that name, or always with force.
  void SetInitial(const std::u16string& name, std::u16string value, bool force = false);
  // Takes a copy of every inheritable property of parent, replacing the property of the same name.
  void InheritFrom(const TXpFoPropertyGroup& parent);
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<xml::Ref<TXpFoProperty>>::const_iterator Position(std::u16string_view name) const;
  // Puts property in place of the one of the same name, or adds it.
  void Put(xml::Ref<TXpFoProperty> property);

  std::vector<xml::Ref<TXpFoProperty>> items_;
};

// The properties of a run of text; the defaults are font-family "Arial", font-size "10pt", color "black"
// and background-color "transparent".
class TXpFoPropertyGroupText : public TXpFoPropertyGroup {
 public:
  TXpFoPropertyGroupText();
};

// The number of a property name (300 to 406); 0 for a name the registry does not hold.
int XpFoPropertyNumber(std::u16string_view name);
// The name of a property number; empty for a number that names none.
std::u16string_view XpFoPropertyName(int number);

}  // namespace wendrel::output
