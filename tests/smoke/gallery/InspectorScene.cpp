// The inspector scene: the object inspector on a swatch object, on two forms (96 and 144 DPI) in one
// skin.

#include "InspectorScene.h"

#include <fstream>
#include <string>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/ZRL.UI.Application.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

// Makes one swatch component and one inspector for each form, writes where their rows, values and
// colour squares lie, and reports property writes while the loop runs. The callback given to
// ShowSkinnedForms fills a vector of forms, and a form's position in it is the number used in the
// places, the reports and the DPI lookup. The first idle measures everything, completes the places
// file and only then writes the ready file, so whoever waits for the ready file finds the places
// whole. After the loop the inspectors let go of their skin before the skins are released.
enum TGalleryShape : uint8_t { gsCircle, gsSquare, gsStar };
ZRL_DECLARE_TYPE_INFO(TGalleryShape);
// The texts follow the enumerators one for one, so a shape added to the enum needs its text at the
// same position here.
ZRL_IMPLEMENT_ENUM(TGalleryShape, u"gsCircle", u"gsSquare", u"gsStar")

enum TGalleryEdge : uint8_t { geLeft, geTop, geRight, geBottom };
ZRL_DECLARE_TYPE_INFO(TGalleryEdge);
ZRL_IMPLEMENT_ENUM(TGalleryEdge, u"geLeft", u"geTop", u"geRight", u"geBottom")
using TGalleryEdges = TSet<TGalleryEdge, 8>;

namespace {

using namespace InspectorScene;

// What the inspectors show: one property of each kind a skinned view has.
class TGallerySwatch : public TComponent {
  ZRL_CLASS(TGallerySwatch, TComponent)
  ZRL_PUBLISHED(TGallerySwatch)

 public:
  // The member initialisers have run before this body, so FFont already exists when its name and
  // size are set.
  explicit TGallerySwatch(TComponent* AOwner) : TComponent(AOwner) {
    FFont->SetName(u"DejaVu Sans");
    FFont->SetSize(9);
  }
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& AValue) { FCaption = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TGalleryEdges Edges() const { return FEdges; }
  void SetEdges(TGalleryEdges AValue) { FEdges = AValue; }
  TFont* Font() const { return FFont.get(); }
  // Assigns into the font the swatch owns instead of keeping the caller's pointer, so pointers
  // handed out by Font() stay valid.
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TGalleryShape Shape() const { return FShape; }
  void SetShape(TGalleryShape AValue) { FShape = AValue; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }

 private:
  UnicodeString FCaption = u"Now playing";
  TAlphaColor FColor{SwatchColor};
  TGalleryEdges FEdges{geLeft, geBottom};
  TOwned<TFont> FFont = MakeOwned<TFont>();
  TGalleryShape FShape = gsSquare;
  bool FVisible = true;
};

// One form and what the scene reports of it.
struct TSceneForm {
  // Plain pointers that own nothing: the swatch and the inspector are made with the form as their
  // owner and released to it.
  TForm* Form = nullptr;
  TZRLObjectInspector* Inspector = nullptr;
  TGallerySwatch* Swatch = nullptr;
};

// The row's cell of a column, in the inspector's tree's client coordinates; empty when not shown.
TRect CellOf(TZRLObjectInspector* AInspector, TZRLTreeListNode* ANode, int32_t AColumn) {
  TZRLObjectInspectorSubClass* engine = AInspector->Inspector();
  TZRLTreeListSubClassContentCell* cell = nullptr;
  // The null test comes first, so a FindItem that found nothing can be passed straight in; a row
  // without a view item also gives the empty rectangle.
  if (!ANode || !engine->ContentViewInfo()->ViewItems()->Find(ANode, cell)) return {};
  const TRect column = engine->ContentViewInfo()->ColumnBarViewInfo()->Column(AColumn)->Bounds();
  // Left and right come from the column, top and bottom from the row: a column from 150 to 300 and
  // a row from 40 to 60 give (150, 40, 300, 60).
  return TRect(column.Left, cell->Bounds().Top, column.Right, cell->Bounds().Bottom);
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TGallerySwatch)

void TGallerySwatch::PublishProperties(TClassPublisher<TGallerySwatch>& P) {
  using S = TGallerySwatch;
  P.Property(u"Caption", &S::Caption, &S::SetCaption);
  P.Property(u"Color", &S::Color, &S::SetColor);
  P.Property(u"Edges", &S::Edges, &S::SetEdges);
  P.Property(u"Font", &S::Font, &S::SetFont);
  // The defaults declared here and for Visible equal the initial values of FShape and FVisible;
  // change them together.
  P.Property(u"Shape", &S::Shape, &S::SetShape).Default(gsSquare);
  P.Property(u"Visible", &S::Visible, &S::SetVisible).Default(true);
}

void RunInspectorScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TSceneForm> forms;
  std::vector<TOwned<TZRLResourceCollection>> skins = ShowSkinnedForms(
      application.get(), {ANight}, Form, u"Gallery: inspector", [](bool, int32_t ADpi) { return FormAt(ADpi); },
      [&](const TSkinnedForm& AForm) {
        TZRLResourceCollection* skin = AForm.Skin;
        TSceneForm scene;
        // Taken before the push_back below, so the first form gets 0, its own position in the
        // vector.
        const std::string index = std::to_string(forms.size());
        scene.Form = AForm.Form;
        TForm* form = scene.Form;
        scene.Swatch = MakeOwned<TGallerySwatch>(form).release();
        scene.Swatch->SetName(u"Swatch");
        scene.Inspector = MakeOwned<TZRLObjectInspector>(form).release();
        scene.Inspector->SetResourceCollection(skin);
        scene.Inspector->SetParent(form);
        scene.Inspector->SetBoundsRect(Bounds);
        // The handler runs long after this callback has returned, so it holds report and index as
        // copies; a reference to index would dangle.
        scene.Inspector->SetOnPropertyChanging(TZRLObjectInspectorPropertyChangingEvent::FromCallable(
            [report, index](TObject*, TObject*, PPropInfo, TZRLPropertyEditor* AEditor, const Variant& AValue,
                            bool& AAllow) {
              // Lets the write go ahead; the line reported carries the value handed to the event,
              // not one read back from the swatch.
              AAllow = true;
              report("wrote " + index + " " + UTF8Encode(AEditor->FullName() + u"=" + VarToStr(AValue)));
            }));
        scene.Inspector->SetInspectedObject(scene.Swatch);
        forms.push_back(scene);
      });

  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // Idle comes again and again while the loop runs; the flag makes the measuring and the ready
    // file happen once.
    if (presented) return;
    presented = true;
    std::ofstream cells(AReadyFile + ".cells");
    for (size_t i = 0; i < forms.size(); ++i) {
      const TSceneForm& scene = forms[i];
      // DPIs[i] is paired with form i, so the forms must have been made in the order of DPIs, and
      // there may not be more of them.
      cells << FormPlaceLine(i, ANight, DPIs[i], scene.Form, WholeRect(scene.Form));
      TZRLObjectInspectorControl* tree = scene.Inspector->Control();
      cells << ControlPlaceLine(i, "Inspector", scene.Inspector, WholeRect(scene.Inspector));
      for (const char* row : Rows) {
        TZRLObjectInspectorNode* node = scene.Inspector->FindItem(UTF8ToString(row));
        cells << ControlPlaceLine(i, ("Row" + std::string(row)).c_str(), tree, CellOf(scene.Inspector, node, 0));
        cells << ControlPlaceLine(i, ("Value" + std::string(row)).c_str(), tree, CellOf(scene.Inspector, node, 1));
      }
      // The colour's swatch: a square as high as the row at the value's text, a pixel inside it.
      const TRect value = CellOf(scene.Inspector, scene.Inspector->FindItem(u"Color"), 1);
      TRect text;
      scene.Inspector->Inspector()->ContentViewInfo()->NodeViewInfo()->GetCellTextExtends(
          scene.Inspector->Inspector()->ContentViewInfo()->ColumnBarViewInfo()->Column(1), text);
      // With a value cell from (100, 40) to (300, 60) and a text left of 4, left is 104 and the
      // square runs from (104, 41) to (122, 59), 18 pixels each way.
      const int32_t left = value.Left + text.Left;
      cells << ControlPlaceLine(i, "Swatch", tree,
                                TRect(left, value.Top + 1, left + value.Height() - 2, value.Bottom - 1));
    }
    // Closed by hand so that the places are written out before the ready file below appears; left
    // to the destructor, they could come after it.
    cells.close();
    ABackend.Sync();
    std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
    for (size_t i = 0; i < forms.size(); ++i) {
      std::string rows = "rows " + std::to_string(i);
      TZRLTreeListNode* root = forms[i].Inspector->Inspector()->RootNode();
      // Goes through the root's direct children only, so rows nested deeper are not listed.
      for (int32_t r = 0; r < root->ChildrenCount(); ++r) rows += " " + UTF8Encode(root->GetChildren(r)->Caption());
      report(rows);
    }
  });
  // The idle handler refers to this function's locals, and the forms' inspectors are used again
  // below, so both must outlive the loop.
  RunForLifetime(application.get());
  // The skin goes first: the controls let it go.
  for (TSceneForm& scene : forms) scene.Inspector->SetResourceCollection(nullptr);
  skins.clear();
}
