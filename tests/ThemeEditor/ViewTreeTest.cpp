// The view tree: IDs, parents and z-order, names, element names, changes as the designer hears
// them, placement of children, hit testing, drawing, schemas, teardown, and the skinned bases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ViewRecorders.h"
#include "ViewSchemas.h"

namespace {
// A container whose insertion check refuses every view.
class TTestRefusingContainer : public TKVXSkinnedContainer {
  ZRL_CLASS(TTestRefusingContainer, TKVXSkinnedContainer)
 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;

 protected:
  // Raises in the insertion check, which lets tests see what a refused view leaves behind in its
  // old and new parent.
  void ValidateInsert(TComponent* /*AComponent*/) override { throw EInvalidOperation(u"No views here"); }
};

// A view whose own drawing fails.
class TTestFailingView : public TKVXSkinnedContainer {
  ZRL_CLASS(TTestFailingView, TKVXSkinnedContainer)
 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;
  // Raises in the view's own drawing step, while Draw has the clip narrowed to the view.
  void DrawCore(TGpGraphics* /*ACanvas*/) override { throw EInvalidOperation(u"Cannot draw"); }
};

// A container that notes how many children it counts when told of an owned view coming or going.
class TTestCountingContainer : public TKVXSkinnedContainer {
  ZRL_CLASS(TTestCountingContainer, TKVXSkinnedContainer)
 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;
  std::vector<std::string> Heard;

 protected:
  // Notes the child count before passing the call on, so an entry such as "remove 1" shows whether
  // the view had already left the order. Insertions count only for views owned by this container;
  // removals are noted whoever the owner is.
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AComponent->Owner() == this || AOperation == opRemove)
      Heard.push_back((AOperation == opInsert ? "insert " : "remove ") + std::to_string(ControlCount()));
    inherited::Notification(AComponent, AOperation);
  }
};

class TTestInteractHook : public TZRLUnknownObject, public virtual IKVXInteractEvent {
  ZRL_CLASS(TTestInteractHook, TZRLUnknownObject)
 public:
  void Interact(TKVXBaseControl* ASender) override { Senders.push_back(ASender); }
  std::vector<TKVXBaseControl*> Senders;
};

// Makes a parentless view without a skin. The caller owns it, and through it the children that
// Child adds.
TOwned<TKVXBaseControl> Root(std::u16string_view AName = u"root", TKVXActivityController* AController = nullptr) {
  TOwned<TKVXBaseControl> root = TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), nullptr, AController);
  root->SetName(UnicodeString(AName));
  return root;
}

// The returned pointer is borrowed: the parent owns the new view and frees it.
TKVXBaseControl* Child(TKVXBaseControl* AParent, std::u16string_view AName) {
  return TKVXBaseControl::Create<TKVXSkinnedContainer>(AParent, AName);
}

// Names in z-order, bottommost first, so one comparison checks both membership and stacking.
std::vector<std::string> ChildNames(const TKVXBaseControl* AParent) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < AParent->ControlCount(); ++i) names.push_back(UTF8Encode(AParent->GetControl(i)->Name()));
  return names;
}

using TNames = std::vector<std::string>;

// Fills the view's bounds with its colour, so that a recording canvas shows who drew where.
void Paint(TKVXBaseControl* AView, uint32_t AColor) {
  // The cast is unchecked, so the view must derive from TKVXSkinnedSimpleControl, as the
  // containers made by Root and Child do.
  static_cast<TKVXSkinnedSimpleControl*>(AView)->SetSkin(
      TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr, TAlphaColor{AColor})));
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TTestRefusingContainer)
ZRL_IMPLEMENT_CLASS(TTestFailingView)
ZRL_IMPLEMENT_CLASS(TTestCountingContainer)
ZRL_IMPLEMENT_CLASS(TTestInteractHook, IKVXInteractEvent)

TEST(ViewTree, IDsOfCustomAndBuiltInViews) {
  TRecordingDesigner designer;
  // The prefix "id/custom:" marks a custom view and the ID is the text after it, here empty.
  TOwned<TKVXBaseControl> root = Root(u"id/custom:");
  EXPECT_EQ(root->ID(), u"");
  EXPECT_FALSE(root->IsBuiltIn());

  TKVXBaseControl* builtIn = Child(root.get(), u"main_playlist");
  // A non-empty name without the prefix belongs to a built-in view, whose ID is fixed.
  EXPECT_TRUE(builtIn->IsBuiltIn());
  designer.Changes.clear();
  ExpectRaises<Exception>([&] { builtIn->SetID(u"x"); }, u"You cannot change an ID of built-in object");
  EXPECT_EQ(builtIn->Name(), u"main_playlist");
  builtIn->SetID(u"main_playlist");  // equal: nothing to refuse
  EXPECT_TRUE(designer.Changes.empty());

  // An empty name does not make a view built-in, so it may still be given an ID, which adds the
  // prefix to the name.
  TKVXBaseControl* plain = Child(root.get(), u"");
  designer.Changes.clear();
  plain->SetID(u"x");
  EXPECT_EQ(plain->Name(), u"id/custom:x");
  EXPECT_EQ(plain->ID(), u"x");
  EXPECT_EQ(designer.Changes, (TNames{"id/custom:x 1"}));
  plain->SetID(u"");
  // Clearing the ID keeps the prefix, so the view stays custom and does not fall back to an empty
  // name.
  EXPECT_EQ(plain->Name(), u"id/custom:");
}

TEST(ViewTree, ParentAndZOrder) {
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> root = Root();
  TKVXBaseControl* a = Child(root.get(), u"a");
  TKVXBaseControl* b = Child(root.get(), u"b");
  TKVXBaseControl* c = Child(root.get(), u"c");
  TKVXBaseControl* a1 = Child(a, u"a1");
  EXPECT_EQ(ChildNames(root.get()), (TNames{"a", "b", "c"}));
  EXPECT_EQ(root->ZOrder(), 0);
  EXPECT_EQ(c->ZOrder(), 2);
  // IsChild looks below the direct children: a1 is a grandchild of the root.
  EXPECT_TRUE(root->IsChild(a1));
  EXPECT_FALSE(a->IsChild(b));

  // Under itself or a descendant: ignored, unheard.
  designer.Changes.clear();
  // Either call would make a cycle in the tree. They return quietly and do not raise.
  a->SetParent(a);
  a->SetParent(a1);
  EXPECT_EQ(a->Parent(), root.get());
  EXPECT_TRUE(designer.Changes.empty());

  // A move appends the view as the new parent's topmost child.
  Child(c, u"c1");
  designer.Changes.clear();
  a->SetParent(c);
  EXPECT_EQ(ChildNames(root.get()), (TNames{"b", "c"}));
  EXPECT_EQ(ChildNames(c), (TNames{"c1", "a"}));
  // The move leaves one parent and joins another, yet the designer hears a single change. Code 1
  // stands for changes to the tree: name, parent, order.
  EXPECT_EQ(designer.Changes, (TNames{"a 1"}));
  EXPECT_EQ(a->Owner(), c);

  designer.Changes.clear();
  a->SetZOrder(0);
  EXPECT_EQ(ChildNames(c), (TNames{"a", "c1"}));
  EXPECT_EQ(designer.Changes, (TNames{"a 1"}));
  // With two children the valid positions are 0 and 1. A bad position raises and leaves the order
  // alone.
  EXPECT_THROW(a->SetZOrder(2), Exception);
  EXPECT_EQ(ChildNames(c), (TNames{"a", "c1"}));
  // Two children are left after the move, so 2 is the first index out of range.
  ExpectRaises<EListError>([&] { (void)root->GetControl(2); }, u"List index out of bounds (2)");

  // Without a parent the order reads 0 and cannot change.
  designer.Changes.clear();
  root->SetZOrder(3);
  EXPECT_TRUE(designer.Changes.empty());
}

TEST(ViewTree, ARefusedMoveLeavesTheViewWhereItWas) {
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> root = Root();
  Child(root.get(), u"a");
  // Placed between two siblings on purpose: a view taken out and put back at the end would read
  // position 3 and not 1.
  TKVXBaseControl* b = Child(root.get(), u"b");
  Child(root.get(), u"c");
  TKVXBaseControl* refusing = TKVXBaseControl::Create<TTestRefusingContainer>(root.get(), u"refusing");
  designer.Changes.clear();

  // The new parent's refusal has to reach the caller with parent, owner and position unchanged,
  // and with nothing told to the designer.
  ExpectRaises<EInvalidOperation>([&] { b->SetParent(refusing); }, u"No views here");
  EXPECT_EQ(b->Parent(), root.get());
  EXPECT_EQ(b->ZOrder(), 1);
  EXPECT_EQ(b->Owner(), root.get());
  EXPECT_EQ(ChildNames(root.get()), (TNames{"a", "b", "c", "refusing"}));
  EXPECT_TRUE(designer.Changes.empty());

  // A view made for the refusing parent goes again.
  EXPECT_THROW(Child(refusing, u"new"), EInvalidOperation);
  EXPECT_EQ(refusing->ControlCount(), 0);
}

TEST(ViewTree, ParentsHearOfMovesAfterTheViewLeftTheirOrderAndBeforeItJoins) {
  TOwned<TKVXBaseControl> root = Root();
  auto* from = TKVXBaseControl::Create<TTestCountingContainer>(root.get(), u"from");
  auto* to = TKVXBaseControl::Create<TTestCountingContainer>(root.get(), u"to");
  TKVXBaseControl* moved = Child(from, u"moved");
  Child(from, u"stays");
  // Drops the entries from creating the two children, leaving just what the move causes.
  from->Heard.clear();
  moved->SetParent(to);
  // One child, "stays", is left when the old parent is told, so the moved view is already out of
  // its order. The new parent still counts 0 when it hears of the insertion.
  EXPECT_EQ(from->Heard, (TNames{"remove 1"}));
  EXPECT_EQ(to->Heard, (TNames{"insert 0"}));
  EXPECT_EQ(ChildNames(to), (TNames{"moved"}));
}

TEST(ViewTree, GetControlByNameSearchesDescendantsIgnoringCase) {
  TOwned<TKVXBaseControl> root = Root(u"main_playlist");
  TKVXBaseControl* a = Child(root.get(), u"a");
  TKVXBaseControl* deep = Child(Child(a, u"a1"), u"main_playlist");
  Child(root.get(), u"main_playlist");  // later in order than the one inside a
  // The search goes depth first: it descends through a and a1 before it looks at the root's later
  // child of the same name. The root has that name too but is not a candidate for its own search.
  EXPECT_EQ(root->GetControlByName(u"MAIN_PLAYLIST"), deep);
  // The view asked is not compared itself, and this one has no children.
  EXPECT_EQ(deep->GetControlByName(u"main_playlist"), nullptr);
  // The whole name has to match; a leading part is not enough.
  EXPECT_EQ(root->GetControlByName(u"main_playlis"), nullptr);
}

TEST(ViewTree, ElementNamesAndTheirErrors) {
  struct TCase {
    const char* Element;
    TClass Expected;
  };
  // What counts is the part after the last dot. The prefix may be missing or unfamiliar without
  // changing the class found.
  const TCase found[] = {
      {"SkinnedContainer", TKVXSkinnedContainer::StaticClass()},
      {"com.tavu.skinengine.controls.SkinnedControl", TKVXSkinnedControl::StaticClass()},
      {"any.other.prefix.SkinnedContainer", TKVXSkinnedContainer::StaticClass()},
  };
  for (const TCase& c : found) EXPECT_EQ(TKVXBaseControl::GetControlClass(std::string_view(c.Element)), c.Expected) << c.Element;

  // Two different failures: no class exists for MainView, while Texture names a class that exists
  // but is not a view.
  ExpectRaises<Exception>([] { TKVXBaseControl::GetControlClass(u"com.tavu.skinengine.controls.MainView"); },
                          u"Class \"com.tavu.skinengine.controls.MainView\" was not found");
  ExpectRaises<Exception>([] { TKVXBaseControl::GetControlClass(u"com.tavu.skinengine.controls.Texture"); },
                          u"Class \"com.tavu.skinengine.controls.Texture\" is not valid class");
  // The reverse direction gives the full element name, which is the form written to schemas. A
  // class that has no such name raises.
  EXPECT_EQ(TKVXBaseControl::GetControlClass(TKVXSkinnedContainer::StaticClass()),
            "com.tavu.skinengine.controls.SkinnedContainer");
  ExpectRaises<Exception>([] { TKVXBaseControl::GetControlClass(TTestFailingView::StaticClass()); },
                          u"The TTestFailingView is incorrect class name");
}

TEST(ViewTree, APlacementChangeIsHeardAsRepaintThenThePlacingThenPlacement) {
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> root = Root();
  TKVXBaseControl* child = Child(root.get(), u"child");
  TKVXBaseControl* hidden = Child(root.get(), u"hidden");
  // Hidden before the first placing, to show that Calculate gives bounds to hidden views as well.
  hidden->SetVisible(false);
  child->PlaceInfo()->Size()->SetValue({10, 10});
  hidden->PlaceInfo()->Size()->SetValue({20, 20});
  root->Calculate(TRect(100, 100, 300, 200));
  // Hidden views are placed too.
  EXPECT_EQ(child->Bounds(), TRect(100, 100, 110, 110));
  EXPECT_EQ(hidden->Bounds(), TRect(100, 100, 120, 120));

  designer.Changes.clear();
  // A threshold the parent is below hides the child while the parent places it.
  child->PlaceInfo()->AutoHideParentSizeThreshold()->SetValue({0, 100});
  // The parent is exactly 100 high, which meets the threshold. Code 0 is the repaint, 4 the change
  // of visibility found while placing, and 2 the placement.
  EXPECT_EQ(designer.Changes, (TNames{"child 0", "child 4", "child 2"}));
  EXPECT_TRUE(child->AutoHidden());
  EXPECT_FALSE(child->ActualVisible());

  designer.Changes.clear();
  child->PlaceInfo()->Margins()->SetLeft(5);
  // An auto-hidden child is still moved: 100 + 5 = 105. It stays hidden, so this time no code 4 is
  // heard.
  EXPECT_EQ(child->Bounds(), TRect(105, 100, 115, 110));
  EXPECT_EQ(designer.Changes, (TNames{"child 0", "child 2"}));

  // The other setters and their codes.
  designer.Changes.clear();
  child->SetEnabled(false);
  child->SetDescription(u"d");
  child->SetVisible(false);
  child->SetDescription(u"d");
  // Enabling repaints (0), the description has its own code (3) and visibility another (4). The
  // second SetDescription passes the same text and is not heard.
  EXPECT_EQ(designer.Changes, (TNames{"child 0", "child 3", "child 4"}));
}

TEST(ViewTree, HitTestingTakesTheTopmostVisibleView) {
  TOwned<TKVXBaseControl> root = Root();
  TKVXBaseControl* bottom = Child(root.get(), u"bottom");
  TKVXBaseControl* top = Child(root.get(), u"top");
  TKVXBaseControl* autoHidden = Child(root.get(), u"autohidden");
  for (TKVXBaseControl* view : {bottom, top, autoHidden}) view->PlaceInfo()->Size()->SetValue({50, 50});
  // The two views overlap: bottom covers x from 0 to 50 and top from 25 to 75.
  top->PlaceInfo()->Margins()->SetLeft(25);
  // Topmost and covering the same place as bottom, but hidden because the root's width 100 is
  // below 1000. Were it hit, the first cases would return it.
  autoHidden->PlaceInfo()->AutoHideParentSizeThreshold()->SetValue({1000, 0});
  root->Calculate(TRect(0, 0, 100, 100));
  // Auto-hiding leaves the view's own Visible flag set, so hit testing has to look at more than
  // that flag.
  EXPECT_TRUE(autoHidden->Visible());

  struct TCase {
    TPoint P;
    TKVXBaseControl* Hit;
  };
  // Bounds are half open. x = 74 still hits top and x = 75 falls through to the root; 99 is inside
  // the root and 100 is outside, which gives null.
  const TCase cases[] = {
      {{0, 0}, bottom}, {{24, 10}, bottom}, {{25, 10}, top},        {{74, 49}, top},
      {{75, 10}, root.get()}, {{99, 99}, root.get()}, {{100, 10}, nullptr}, {{10, 100}, nullptr},
  };
  for (const TCase& c : cases) EXPECT_EQ(root->HitTest(c.P), c.Hit) << c.P.X << "," << c.P.Y;
  top->SetVisible(false);
  // The point lies in the overlap, so hiding top uncovers bottom.
  EXPECT_EQ(root->HitTest({30, 10}), bottom);
}

TEST(ViewTree, DrawingGoesBottomUpInsideEachViewAndRestoresTheClip) {
  TOwned<TKVXBaseControl> root = Root();
  // The colours count up by one in the expected drawing order, so the index of a record tells
  // which view drew it.
  Paint(root.get(), 0xFF000001);
  TKVXBaseControl* a = Child(root.get(), u"a");
  TKVXBaseControl* b = Child(root.get(), u"b");
  TKVXBaseControl* hidden = Child(root.get(), u"hidden");
  Paint(a, 0xFF000002);
  Paint(b, 0xFF000003);
  Paint(hidden, 0xFF000004);
  hidden->SetVisible(false);
  a->PlaceInfo()->Size()->SetValue({300, 30});  // wider than the root: clipped to it
  b->PlaceInfo()->Size()->SetValue({20, 20});
  b->PlaceInfo()->Margins()->SetTop(10);
  root->Calculate(TRect(0, 0, 100, 100));

  TGpRecordingGraphics canvas(TRect(0, 0, 200, 200));
  root->Draw(&canvas);
  ASSERT_EQ(canvas.Records().size(), 3u);
  // Each view draws clipped to its own bounds and its parent's: a is 300 wide but cut to 100, and
  // b starts at its top margin 10.
  const TRect clips[] = {{0, 0, 100, 100}, {0, 0, 100, 30}, {0, 10, 20, 30}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[i].Color), 0xFF000001u + i);
    EXPECT_EQ(canvas.Records()[i].ClipBounds, clips[i]) << i;
  }
  // Each clip saved while drawing has been restored.
  EXPECT_FALSE(canvas.HasClip());

  // A view whose drawing raises leaves the clip as it found it.
  TKVXBaseControl* failing = TKVXBaseControl::Create<TTestFailingView>(b, u"failing");
  failing->PlaceInfo()->Size()->SetValue({5, 5});  // a view clipped away entirely is not drawn
  root->Calculate(TRect(0, 0, 100, 100));
  canvas.Clear();
  // An outer clip is put in place first, so restoring it can be told apart from having no clip at
  // all.
  canvas.SaveClip();
  canvas.IntersectClip(TRectF{0, 0, 150, 150});
  ExpectRaises<EInvalidOperation>([&] { root->Draw(&canvas); }, u"Cannot draw");
  EXPECT_EQ(canvas.ClipBounds(), TRect(0, 0, 150, 150));
  // Takes back the one clip this test saved. Had the failed drawing left another on the stack, a
  // clip would still be set afterwards.
  EXPECT_EQ(canvas.RestoreClip(), TGpStatus::Ok);
  EXPECT_FALSE(canvas.HasClip());
}

TEST(ViewTree, FreeingASubtreeIsQuietButReleasesEveryBinding) {
  TRecordingController controller;
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> root = Root(u"root", &controller);
  TKVXBaseControl* sub = Child(root.get(), u"sub");
  TKVXBaseControl* sibling = Child(root.get(), u"sibling");
  TKVXBaseControl* leaf = Child(sub, u"leaf");
  Child(leaf, u"deep")->Bindings()->SetBinder(u"deep.binder");
  sub->Bindings()->SetLinkVisibility(u"!shown");
  leaf->Bindings()->SetBinder(u"leaf.binder");
  leaf->Bindings()->SetLinkVisibility(u"shown");
  // Clearing a visibility link normally shows the view again. Hiding the leaf makes that audible,
  // were it to happen during teardown.
  leaf->SetVisible(false);
  root->Calculate(TRect(0, 0, 100, 100));
  controller.Calls.clear();
  designer.Changes.clear();

  // Freed through its plain pointer while the parent lives, so the root has to drop it from its
  // order.
  Free(sub);
  // Only the view leaving its live parent is heard; nothing below it restacks or shows itself.
  EXPECT_EQ(designer.Changes, (TNames{"sub 1"}));
  EXPECT_EQ(ChildNames(root.get()), (TNames{"sibling"}));
  // Outer views release their links before the views below them, and within a view the visibility
  // link goes before the binder. Each release reaches the controller although the designer hears
  // nothing of it.
  EXPECT_EQ(controller.Calls, (TNames{"link 2 !shown> sub", "link 2 shown> leaf", "link 0 leaf.binder> leaf",
                                      "link 0 deep.binder> deep"}));
  // The sibling moved from position 1 to 0 without a change of its own being reported.
  EXPECT_EQ(sibling->ZOrder(), 0);

  // A root going tells nobody of its children.
  designer.Changes.clear();
  root.Free();
  EXPECT_TRUE(designer.Changes.empty());
}

TEST(ViewTree, SchemasLoadIntoTreesAndSaveBack) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  // Mixes full, short and unfamiliar element names and leaves one view unnamed, to cover reading
  // and the uniform names written back.
  const std::string schema =
      "<com.tavu.skinengine.controls.SkinnedContainer name=\"root\" background_color=\"255 1 2 3\">"
      "<SkinnedControl name=\"id/custom:button\" description=\"d\" enabled=\"0\" placement_size=\"48 48\" "
      "skin0=\"0 0 16 16\" animation=\"2\" binder=\"b\"/>"
      "<any.SkinnedContainer placement_anchors=\"1 1 1 1\" skin=\"1 2 3 4\"><SkinnedControl name=\"inner\"/>"
      "</any.SkinnedContainer></com.tavu.skinengine.controls.SkinnedContainer>";
  PutSchema(skin.get(), u"views\\main.xml", schema);
  PutSchema(skin.get(), u"views\\unnamed.xml", "<SkinnedContainer/>");
  // Asks for the phone's layout although the schema sits in the default place, so loading falls
  // back and reports vlDefault.
  TKVXSkinFiler filer(skin.get(), vlPhonePortrait);
  TKVXViewLayout layout = vlCarPC;
  TOwned<TKVXBaseControl> root = LoadViewFromSchema(&filer, u"main", nullptr, layout);
  EXPECT_EQ(layout, vlDefault);
  ASSERT_EQ(root->ControlCount(), 2);
  auto* button = Cast<TKVXSkinnedControl>(root->GetControl(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->ID(), u"button");
  EXPECT_FALSE(button->Enabled());
  EXPECT_EQ(button->Animation(), TKVXAnimation::Ripple);
  EXPECT_EQ(button->Skins()->Count(), 1);
  EXPECT_EQ(button->Bindings()->Binder(), u"b");
  EXPECT_EQ(button->SkinPackage(), skin.get());
  // A background colour in the schema becomes the drawable in the same Skin property that a
  // texture would fill.
  EXPECT_TRUE(Is<TKVXColor>(static_cast<TKVXSkinnedSimpleControl*>(root.get())->Skin()));
  EXPECT_EQ(root->GetControl(1)->GetControl(0)->Name(), u"inner");
  // Fixed decorations scale by the skin's density, halves to even.
  skin->Details()->SetDensity(1.5F);
  // 3 * 1.5 = 4.5 goes down to 4 and 5 * 1.5 = 7.5 goes up to 8: a half rounds to the even
  // neighbour.
  EXPECT_EQ(button->ScaleByDensity(3), 4);
  EXPECT_EQ(button->ScaleByDensity(5), 8);
  // A root without a name takes the schema's.
  EXPECT_EQ(LoadViewFromSchema(&filer, u"unnamed", nullptr, layout)->Name(), u"unnamed");

  // Written back, for the phone: ancestors' attributes first, children in order.
  SaveViewToSchema(&filer, u"main", root.get());
  // Saving uses the filer's own layout, so the phone gets a file of its own although the tree was
  // read from the default one.
  TOwned<TZRLXMLDocument> saved = Document(SchemaText(skin.get(), u"views\\phone\\portrait\\main.xml"));
  const TZRLXMLNode* top = saved->Nodes(0);
  EXPECT_EQ(top->NodeName(), "com.tavu.skinengine.controls.SkinnedContainer");
  // Read without anchors, the views stay centred.
  EXPECT_EQ(AttributesText(top), u"name=root;background_color=255 1 2 3;");
  // The short element name and the attribute order of the source are not kept. Values equal to
  // their defaults are left out, so what remains is what was set.
  EXPECT_EQ(AttributesText(top->Nodes(0)),
            u"binder=b;placement_size=48 48;name=id/custom:button;description=d;"
            u"enabled=0;animation=2;skin0=0 0 16 16;");
  // The unfamiliar prefix "any" is replaced by the standard one on writing.
  EXPECT_EQ(top->Nodes(1)->NodeName(), "com.tavu.skinengine.controls.SkinnedContainer");
  EXPECT_EQ(AttributesText(top->Nodes(1)), u"placement_anchors=1 1 1 1;skin=1 2 3 4;");

  // A filer with some of the options reads and writes only those groups.
  TKVXSkinFiler names(skin.get(), vlDefault);
  // With the Name option alone, the size, binder, skins and animation of the same button are left
  // out.
  names.SetOptions({TKVXStoringOption::Name});
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  button->SaveProperties(&names, node.get());
  EXPECT_EQ(AttributesText(node.get()), u"name=id/custom:button;");

  ExpectRaises<EInvalidArgument>([&] { SaveViewToSchema(&filer, u"", root.get()); }, u"ViewName is not specified");

  // A tree the XML writer cannot write leaves the schema as it was.
  const std::string before = SchemaText(skin.get(), u"views\\phone\\portrait\\main.xml");
  // XML 1.0 does not allow the character U+0002, so the writer fails partway through the tree, and
  // the stored schema must not be touched by then.
  button->SetName(u"bad\u0002name");
  EXPECT_THROW(SaveViewToSchema(&filer, u"main", root.get()), Exception);
  EXPECT_EQ(SchemaText(skin.get(), u"views\\phone\\portrait\\main.xml"), before);
}

TEST(ViewTree, AFailedLoadFreesTheViewsItMade) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  // The first child loads and the second fails, so a container and a child already exist when the
  // error is raised.
  PutSchema(skin.get(), u"views\\main.xml", "<SkinnedContainer><SkinnedControl/><Nothing/></SkinnedContainer>");
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TKVXViewLayout layout = vlDefault;
  ExpectRaises<Exception>([&] { LoadViewFromSchema(&filer, u"main", nullptr, layout); },
                          u"Class \"Nothing\" was not found");
  // A document that holds just the XML declaration has no root element, which is an error of its
  // own.
  PutSchema(skin.get(), u"views\\empty.xml", "<?xml version=\"1.0\"?>");
  ExpectRaises<EReadError>([&] { LoadViewFromSchema(&filer, u"empty", nullptr, layout); },
                           u"The view schema \"empty\" holds no view");
  // Under a parent, the parent keeps what it had.
  TOwned<TKVXBaseControl> parent = Root();
  // This overload adds the loaded view to an existing parent, and a failed load must not leave a
  // half-built tree in it.
  EXPECT_THROW(LoadViewFromSchema(&filer, u"main", nullptr, parent.get(), layout), Exception);
  EXPECT_EQ(parent->ControlCount(), 0);
}

// ---- Skinned bases ----

TEST(SkinnedControl, StateSkinsStopAtTheFirstGapAndTexturesWin) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, const char16_t*>> Attributes;
    std::vector<TClass> Skins;
  };
  const TClass texture = TKVXTexture::StaticClass();
  const TClass color = TKVXColor::StaticClass();
  // States are read from index 0 upward until an index has neither texture nor colour. In the
  // first row skin1 is missing, so skin2 is never reached; in the last row skin0 is missing, so
  // the list stays empty.
  const TCase cases[] = {
      {"a gap ends the states", {{"skin0", u"0 0 1 1"}, {"skin2", u"0 0 2 2"}}, {texture}},
      {"colour then texture", {{"background_color0", u"255 0 0 0"}, {"skin1", u"0 0 1 1"}}, {color, texture}},
      {"the texture wins", {{"background_color0", u"255 0 0 0"}, {"skin0", u"0 0 1 1"}}, {texture}},
      {"none", {{"skin1", u"0 0 1 1"}}, {}},
  };
  TOwned<TKVXSkin> skin = NewTestSkin();
  TKVXSkinFiler filer(skin.get(), vlDefault);
  for (const TCase& c : cases) {
    TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
    for (const auto& [name, value] : c.Attributes) node->Attributes()->Add(name, value);
    TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(TKVXSkinnedControl::StaticClass(), skin.get(), nullptr);
    auto* control = static_cast<TKVXSkinnedControl*>(view.get());
    control->Skins()->Add(TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr)));  // replaced by the load
    control->Load(&filer, node.get());
    // Comparing classes in order shows both how many states were read and which kind won at each
    // index.
    std::vector<TClass> classes;
    for (TKVXDrawable* item : *control->Skins()) classes.push_back(item->ClassType());
    EXPECT_EQ(classes, c.Skins) << c.Name;
  }
}

TEST(SkinnedControl, AnimationFromAllowAnimationIsWrittenAsItsOrdinal) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TKVXSkinFiler filer(skin.get(), vlDefault);
  struct TCase {
    std::vector<std::pair<const char*, const char16_t*>> Attributes;
    TKVXAnimation Animation;
    const char16_t* Written;
  };
  // "animation" wins over the older-style "allow_animation" flag when both are present. Without
  // it, a flag of 0 means None and 1 means Fading. The ordinal 9 is out of range and falls back to
  // Fading, which is the default and therefore not written.
  const TCase cases[] = {
      {{{"allow_animation", u"0"}}, TKVXAnimation::None, u"animation=0;"},
      {{{"allow_animation", u"1"}}, TKVXAnimation::Fading, u""},
      {{}, TKVXAnimation::Fading, u""},
      {{{"animation", u"2"}, {"allow_animation", u"0"}}, TKVXAnimation::Ripple, u"animation=2;"},
      {{{"animation", u"9"}}, TKVXAnimation::Fading, u""},
  };
  // Limits reading and writing to the group that holds the animation, so the written text has no
  // name or placement in it.
  filer.SetOptions({TKVXStoringOption::AllOther});
  for (const TCase& c : cases) {
    TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
    for (const auto& [name, value] : c.Attributes) node->Attributes()->Add(name, value);
    TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(TKVXSkinnedControl::StaticClass(), skin.get(), nullptr);
    auto* control = static_cast<TKVXSkinnedControl*>(view.get());
    control->LoadProperties(&filer, node.get());
    EXPECT_EQ(control->Animation(), c.Animation);
    TOwned<TZRLXMLNode> saved = MakeOwned<TZRLXMLNode>(nullptr);
    control->SaveProperties(&filer, saved.get());
    EXPECT_EQ(AttributesText(saved.get()), c.Written);
  }
}

TEST(SkinnedControl, StateIndexPicksTheSkinDrawn) {
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(TKVXSkinnedControl::StaticClass(), nullptr, nullptr);
  view->SetName(u"v");
  auto* control = static_cast<TKVXSkinnedControl*>(view.get());
  for (uint32_t color : {0xFF000010u, 0xFF000011u, 0xFF000012u})
    control->Skins()->Add(TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr, TAlphaColor{color})));
  view->Calculate(TRect(0, 0, 10, 10));
  struct TCase {
    int32_t Set;
    int32_t Stored;
    uint32_t Drawn;  // 0: nothing
  };
  // Indexes below -1 are stored as -1, while one past the last skin is stored as given; both draw
  // nothing. Each row differs from the index before it, so each causes one repaint.
  const TCase cases[] = {{1, 1, 0xFF000011u}, {-5, -1, 0}, {7, 7, 0}, {0, 0, 0xFF000010u}};
  for (const TCase& c : cases) {
    control->SetStateIndex(c.Set);
    EXPECT_EQ(control->StateIndex(), c.Stored);
    TGpRecordingGraphics canvas(TRect(0, 0, 10, 10));
    view->Draw(&canvas);
    if (c.Drawn == 0) {
      EXPECT_TRUE(canvas.Records().empty()) << c.Set;
    } else {
      ASSERT_EQ(canvas.Records().size(), 1u) << c.Set;
      EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[0].Color), c.Drawn);
    }
  }
  // The list was not cleared before, so it also shows that naming the view, adding its skins and
  // placing it were not heard.
  EXPECT_EQ(designer.Changes, (TNames{"v 0", "v 0", "v 0", "v 0"}));
  designer.Changes.clear();

  // The interaction hook hears state changes.
  TOwned<TTestInteractHook> hook = MakeOwned<TTestInteractHook>();
  control->SetOnInteract(IRef<IKVXInteractEvent>(hook.get()));
  control->SetStateIndex(2);
  control->SetStateIndex(2);
  // The second SetStateIndex(2) changes nothing, so the hook is called once.
  EXPECT_EQ(hook->Senders, (std::vector<TKVXBaseControl*>{control}));
  // Detached while the hook is alive, since the hook is destroyed before the control at the end of
  // the test.
  control->SetOnInteract(nullptr);

  int32_t clicks = 0;
  control->OnClick = TNotifyEvent::FromCallable([&clicks](TObject*) { ++clicks; });
  IRef<IKVXMouseAction> press = Supports<IKVXMouseAction>(control);
  ASSERT_TRUE(press);
  // A press and a release together make one click.
  press->MouseDown();
  press->MouseUp();
  EXPECT_EQ(clicks, 1);
}

TEST(DrawableList, StreamRoundTripAndItsRefusals) {
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(nullptr);
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(nullptr);
  texture->Place()->SetValue(TRect(1, 2, 3, 4));
  texture->SetOpacity(100);
  list->Add(TOwned<TKVXDrawable>(std::move(texture)));
  list->Add(TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr, u"accent")));
  // An empty drawable is not added, so the list holds no null items and the count stays at 2.
  list->Add(TOwned<TKVXDrawable>());
  EXPECT_EQ(list->Count(), 2);

  TMemoryStream stream;
  list->SaveToStream(&stream);
  // Writing leaves the position at the end, so it goes back to the start before reading.
  stream.SetPosition(0);
  TOwned<TKVXDrawableList> read = MakeOwned<TKVXDrawableList>(nullptr);
  read->LoadFromStream(&stream);
  EXPECT_TRUE(read->Equals(list.get()));
  EXPECT_TRUE(list->Clone()->Equals(list.get()));

  // Assigned to itself it keeps its items.
  list->Assign(list.get());
  EXPECT_EQ(list->Count(), 2);

  // Loads into the same list each time, so what a refused stream leaves behind can be compared
  // with the earlier content.
  const auto load = [&](const std::string& AText) {
    TReadOnlyMemoryStream input(AText.data(), static_cast<int64_t>(AText.size()));
    read->LoadFromStream(&input);
  };
  // A stream naming a view class, or an unknown one, is refused and the list keeps what it had.
  ExpectRaises<EInvalidCast>([&] { load("<r><d class=\"TKVXColor\"/><d class=\"TKVXSkinnedContainer\"/></r>"); },
                             u"Class \"TKVXSkinnedContainer\" is not valid class");
  EXPECT_TRUE(read->Equals(list.get()));
  // An unknown class raises a different exception from a known class of the wrong kind.
  EXPECT_THROW(load("<r><d class=\"TKVXNothing\"/></r>"), EClassNotFound);
  EXPECT_TRUE(read->Equals(list.get()));
  // Without "r" on top the list is empty.
  load("<x><d class=\"TKVXColor\"/></x>");
  // A wrong top element is not refused like a wrong class: it replaces the content with nothing.
  EXPECT_EQ(read->Count(), 0);

  TOwned<TKVXTextColorList> colors = MakeOwned<TKVXTextColorList>(nullptr);
  // Add without an argument makes the item and returns it, so the value is set on the item inside
  // the list.
  colors->Add()->SetValue(Variant(UnicodeString(u"accent")));
  EXPECT_EQ(colors->Colors(0)->ToString(), MakeOwned<TKVXColor>(nullptr, u"accent")->Value()->ToString());
}

TEST(ViewTree, PublishedPropertiesWithTheirStreamingDefaults) {
  struct TCase {
    const char16_t* Name;
    bool HasDefault;
    int64_t Default;
    bool Stored;
  };
  // Enabled defaults to 1 and Animation to 1, the ordinal of Fading. StateIndex is marked as not
  // stored, so streaming leaves the current state out.
  const TCase cases[] = {
      {u"Bindings", false, 0, true},   {u"Description", false, 0, true}, {u"Enabled", true, 1, true},
      {u"ID", false, 0, true},         {u"PlaceInfo", false, 0, true},   {u"Animation", true, 1, true},
      {u"Skins", false, 0, true},      {u"StateIndex", false, 0, false}, {u"Tag", true, 0, true},
  };
  for (const TCase& c : cases) {
    PPropInfo info = GetPropInfo(TKVXSkinnedControl::StaticClass(), c.Name);
    ASSERT_NE(info, nullptr) << UTF8Encode(c.Name);
    EXPECT_EQ(info->Default.has_value(), c.HasDefault) << UTF8Encode(c.Name);
    // The default is read only where one is expected, because an empty optional has no value to
    // compare.
    if (c.HasDefault) {
      EXPECT_EQ(*info->Default, c.Default) << UTF8Encode(c.Name);
    }
    EXPECT_EQ(info->StoredConstant, c.Stored) << UTF8Encode(c.Name);
  }
  // None of the place info's properties declares a default, unlike Enabled or Animation above.
  for (const char16_t* name : {u"Anchors", u"AutoHideParentSizeThreshold", u"Margins", u"MarginsInPercents", u"Size"})
    EXPECT_FALSE(GetPropInfo(TKVXPlaceInfo::StaticClass(), name)->Default.has_value()) << UTF8Encode(name);
  EXPECT_NE(GetPropInfo(TKVXSkinnedContainer::StaticClass(), u"Skin"), nullptr);

  // Written by name, a property goes through its setter.
  TRecordingDesigner designer;
  TOwned<TKVXBaseControl> view = Root(u"v");
  SetPropValue(view.get(), u"Description", Variant(UnicodeString(u"d")));
  // The set is given as text and parsed into anchors, and the object is reached by name as well.
  SetPropValue(GetObjectProp(view.get(), GetPropInfo(view.get(), u"PlaceInfo")), u"Anchors", Variant(UnicodeString(u"[akRight]")));
  EXPECT_EQ(view->PlaceInfo()->Anchors(), TAnchors{akRight});
  // Code 3 comes from the description, then 0 and 2 from the anchors: the same changes that
  // calling the setters directly would report.
  EXPECT_EQ(designer.Changes, (TNames{"v 3", "v 0", "v 2"}));
}
