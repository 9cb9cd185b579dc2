// The drag source: its data object and the settings it exchanges, and drags on the headless screen,
// on the main thread and from a worker, into a drop target of the program.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DropAreaFixture.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Support/CaughtErrors.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/ZRL.UI.DropSource.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"

// Tests a drag source on three levels: its data object called directly, its answers to the drag
// loop through an owner proxy, and whole drags driven by simulated input on the headless screen.
// DropSourceObject keeps a fixed row of providers for the first level. DropSourceDrag puts a drop
// target on the area and lets owner and target write into one log, so the order of steps across
// both sides can be compared. On the main thread Execute blocks, so input has to be queued
// beforehand; in DropSourceWorker the drag runs on a thread of its own, and the test must pump
// until each stage is reached before it sends the next input.
ZRL_IMPLEMENT_CLASS(TTextProvider)
ZRL_IMPLEMENT_CLASS(TDragOwner, IZRLDropSourceOperation)

namespace {

FORMATETC Format(uint16_t AFormat, uint32_t AAspect = DVASPECT_CONTENT, uint32_t ATymed = TYMED_HGLOBAL) {
  FORMATETC format;
  zrInitFormatEtc(AFormat, format);
  format.dwAspect = AAspect;
  format.tymed = ATymed;
  return format;
}

// Reads the zero-terminated 8-bit text that TTextProvider::Store puts in the block. The medium
// stays the caller's, who still has to release it.
std::u16string MediumText(const STGMEDIUM& AMedium) {
  UnicodeString text;
  zrHGlobalToText(AMedium.hGlobal, false, text);
  return text;
}

TEST(DropSourceData, TheSettingsTravelAsUTF16TextWithoutEmptySections) {
  struct TCase {
    const char* Name;
    std::function<void(TZRLIniFile*)> Fill;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"empty", [](TZRLIniFile*) {}, u""},
      {"two sections, one left empty",
       [](TZRLIniFile* AIni) {
         AIni->WriteString(u"Sorting", u"Mode", u"into");
         AIni->WriteString(u"Empty", u"Gone", u"1");
         // Deleting its one key leaves the section without entries, and the expected text then has
         // no [Empty] header at all.
         AIni->DeleteKey(u"Empty", u"Gone");
         // The last character lies outside the 16-bit range, so it travels as the surrogate pair
         // D83D DE00, in bytes 3D D8 00 DE.
         AIni->WriteString(u"Node", u"Name", u"Grüße \U0001F600");
       },
       u"[Sorting]\r\nMode=into\r\n\r\n[Node]\r\nName=Grüße \U0001F600\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>();
    c.Fill(settings.get());
    TZRLDragDropDataProviderConfig provider(settings.get());
    EXPECT_EQ(provider.GetFormat().cfFormat, CF_CONFIG());
    STGMEDIUM medium;
    ASSERT_TRUE(provider.Store(medium, provider.GetFormat(), nullptr));
    // The block starts with the byte order mark FF FE, low byte first as in Utf16Bytes. Empty
    // settings therefore give exactly these two bytes, and comparing the whole block leaves no
    // room for a terminator.
    TBytes expected{0xFF, 0xFE};
    const TBytes text = Utf16Bytes(c.Text);
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(BlockBytes(medium.hGlobal), expected);
    ReleaseStgMedium(medium);
  }
}

// A drop source with a row of providers of two formats (the second with no data).
class DropSourceObject : public testing::Test {
 protected:
  void SetUp() override {
    FFormatA = RegisterClipboardFormat(u"Test.A");
    FFormatB = RegisterClipboardFormat(u"Test.B");
    FSource = MakeOwned<TZRLDropSource>(nullptr);
    // The first element spells out std::tuple so that the braced ones after it can take its type.
    // The order matters: the tests expect providers to be tried from first to last.
    for (auto [format, text, kind] : {std::tuple{FFormatA, u"none", TTextProvider::HasNone},
                                      {FFormatA, u"fails", TTextProvider::Fails},
                                      {FFormatA, u"third", TTextProvider::Gives},
                                      {FFormatA, u"fourth", TTextProvider::Gives},
                                      {FFormatB, u"other", TTextProvider::HasNone}}) {
      TOwned<TTextProvider> provider = MakeOwned<TTextProvider>(format, text, kind);
      // The plain pointer is taken before the move hands the provider to the source's list; it
      // serves only to look at what the provider was asked.
      FProviders.push_back(provider.get());
      FSource->DataProviders()->Add(std::move(provider));
    }
  }
  uint16_t FFormatA = 0, FFormatB = 0;
  TOwned<TZRLDropSource> FSource;
  std::vector<TTextProvider*> FProviders;
};

// For format A the search passes over "none", which has no data, asks "fails", which stores
// nothing, and stops at "third". "fourth" is therefore not asked, although it could deliver.
TEST_F(DropSourceObject, DataComesFromTheFirstProviderThatHasAndStoresIt) {
  STGMEDIUM medium;
  ASSERT_EQ(FSource->GetData(Format(FFormatA), medium), S_OK);
  EXPECT_EQ(MediumText(medium), u"third");
  ReleaseStgMedium(medium);
  EXPECT_TRUE(FProviders[0]->Asked.empty());  // no data: not asked
  // Outside a drag there are no target settings, so Store gets a null pointer and logs this text
  // in place of a mode.
  EXPECT_EQ(FProviders[1]->Asked, std::vector<std::u16string>{u"(no drag)"});
  EXPECT_TRUE(FProviders[3]->Asked.empty());

  const struct {
    const char* Name;
    FORMATETC Format;
  } refused[] = {{"a format nobody has", Format(FFormatB)},
                 {"a format no provider renders", Format(CF_UNICODETEXT)},
                 {"a medium the providers do not give", Format(FFormatA, DVASPECT_CONTENT, TYMED_NULL)}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Name);
    // A bogus non-null handle is planted first, so the null found afterwards shows that GetData
    // cleared the medium even though it refused the request.
    medium.hGlobal = reinterpret_cast<HGLOBAL>(&medium);  // whatever was there is not kept
    EXPECT_EQ(FSource->GetData(r.Format, medium), DV_E_FORMATETC);
    EXPECT_EQ(medium.hGlobal, nullptr);
    EXPECT_EQ(FSource->QueryGetData(r.Format), DV_E_FORMATETC);
  }
  EXPECT_EQ(FSource->QueryGetData(Format(FFormatA)), S_OK);
  EXPECT_EQ(FSource->QueryGetData(Format(FFormatA, 4 /* a thumbnail */)), DV_E_FORMATETC);
  EXPECT_EQ(FSource->GetDataHere(Format(FFormatA), medium), E_NOTIMPL);
  FORMATETC canonical = Format(FFormatA);
  canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&canonical);
  EXPECT_EQ(FSource->GetCanonicalFormatEtc(Format(FFormatA), canonical), E_NOTIMPL);
  EXPECT_EQ(canonical.ptd, nullptr);
  uint32_t connection = 0;
  EXPECT_EQ(FSource->DAdvise(Format(FFormatA), 0, nullptr, connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(FSource->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
}

TEST_F(DropSourceObject, TheFormatsOfferedAreThoseWithDataInOrderAndTheListWalksAsAnEnumerator) {
  IRef<IEnumFORMATETC> formats;
  // Only the direction for reading is supported. The other one must also leave the reference
  // empty, so that a caller cannot walk a list it was not given.
  EXPECT_EQ(FSource->EnumFormatEtc(DATADIR_SET, formats), E_NOTIMPL);
  EXPECT_FALSE(formats);
  ASSERT_EQ(FSource->EnumFormatEtc(DATADIR_GET, formats), S_OK);
  auto* list = Cast<TZRLDropFormatEtcList>(InterfaceObject(formats.get()));
  ASSERT_NE(list, nullptr);
  // Of five providers the first and the last have no data, which leaves three. The entries are one
  // per provider, not per format, so format A appears three times; "fails" counts because having
  // data is asked here, not storing it.
  ASSERT_EQ(list->FormatCount(), 3);  // "fails", "third", "fourth"
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list->GetFormat(i).cfFormat, FFormatA);

  // The walk, step by step: what each call answers, fetches and where the cursor then stands.
  struct TStep {
    const char* Call;
    uint32_t Count;
    HRESULT Answer;
    uint32_t Fetched;
  };
  // With three entries the cursor goes 0, 2, 3 over the first two calls, the second fetching one
  // of the two wanted and so answering S_FALSE. After Reset, Skip 2 and Next 1 reach the end
  // again, where Skip and Next both fall short. The last step shows that skipping exactly to the
  // end is still S_OK.
  const TStep steps[] = {{"Next", 2, S_OK, 2},  {"Next", 2, S_FALSE, 1}, {"Next", 1, S_FALSE, 0},
                         {"Reset", 0, S_OK, 0}, {"Skip", 2, S_OK, 0},    {"Next", 1, S_OK, 1},
                         {"Skip", 1, S_FALSE, 0}, {"Next", 1, S_FALSE, 0}, {"Reset", 0, S_OK, 0},
                         {"Skip", 3, S_OK, 0}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(std::string(step.Call) + " " + std::to_string(step.Count));
    FORMATETC got[3];
    // The count starts at a value no step expects, so a Next that fetches nothing must still write
    // its 0.
    uint32_t fetched = 99;
    const std::string call = step.Call;
    const HRESULT answer = call == "Next"    ? formats->Next(step.Count, got, &fetched)
                           : call == "Skip" ? formats->Skip(step.Count)
                                            : formats->Reset();
    EXPECT_EQ(answer, step.Answer);
    if (call == "Next") {
      EXPECT_EQ(fetched, step.Fetched);
    }
  }
  // A clone starts where the original stands and walks on its own.
  formats->Reset();
  // The original stands at 1 when it is cloned, so the clone finds two entries for the three it
  // asks for and answers S_FALSE. The original then still fetches its own next entry, unmoved by
  // the clone's walk. The clone's call also shows that the fetched count may be null.
  formats->Skip(1);
  IRef<IEnumFORMATETC> clone;
  ASSERT_EQ(formats->Clone(clone), S_OK);
  EXPECT_NE(Cast<TZRLDropFormatEtcList>(InterfaceObject(clone.get())), nullptr);
  FORMATETC got[3];
  EXPECT_EQ(clone->Next(3, got, nullptr), S_FALSE);
  uint32_t fetched = 0;
  EXPECT_EQ(formats->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);

  // Nothing offered: no list.
  for (TTextProvider* provider : FProviders) FSource->DataProviders()->Remove(provider);
  // The reference still holds the earlier list when it is passed in; the failing call has to clear
  // it.
  EXPECT_EQ(FSource->EnumFormatEtc(DATADIR_GET, formats), E_NOTIMPL);
  EXPECT_FALSE(formats);
}

TEST_F(DropSourceObject, SettingsAreTakenOnlyInADragAndTheMediumIsReleasedWhenAsked) {
  // Builds a new block for each call, because a SetData that is told to release the medium uses
  // the block up.
  const auto settingsBlock = [] {
    TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
    ini->WriteString(u"Sorting", u"Mode", u"into");
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = zrIniFileToHGlobal(ini.get());
    return medium;
  };
  STGMEDIUM medium = settingsBlock();
  // Releasing does not depend on success: with the flag set, the medium is emptied even when the
  // settings are refused.
  EXPECT_EQ(FSource->SetData(Format(CF_CONFIG()), medium, true), E_UNEXPECTED);  // no drag
  EXPECT_EQ(medium.hGlobal, nullptr);
  medium = settingsBlock();
  EXPECT_EQ(FSource->SetData(Format(FFormatA), medium, true), E_NOTIMPL);
  EXPECT_EQ(medium.hGlobal, nullptr);
  medium = settingsBlock();
  EXPECT_EQ(FSource->SetData(Format(FFormatA), medium, false), E_NOTIMPL);
  EXPECT_NE(medium.hGlobal, nullptr);  // still the caller's
  ReleaseStgMedium(medium);
}

TEST(DropSourceOwner, EscapeOrTheOwnerGoneCancelsAReleaseDropsUnlessTheOwnerRefuses) {
  TDragLog log;
  TOwned<TDragOwner> owner = MakeOwned<TDragOwner>(log);
  // The source knows its owner only through this counted proxy, which may outlive the owner.
  // Interface queries pass along the chain from source to proxy to owner.
  IRef<IInterface> proxy = MakeCounted<TZRLDropSourceOwnerProxy, IInterface>(owner.get());
  EXPECT_TRUE(Supports<IZRLDropSourceOperation>(proxy));  // through the owner
  TOwned<TZRLDropSource> source = MakeOwned<TZRLDropSource>(proxy.get());
  EXPECT_TRUE(Supports<IZRLDropSourceOperation>(source.get()));  // through the proxy
  struct TCase {
    const char* Name;
    bool Escape;
    uint32_t Keys;
    bool Allow;
    HRESULT Answer;
    bool Asked;
  };
  // The owner is asked only when no mouse button is left down. Either button keeps the drag going,
  // and Shift or Control do not count as buttons: MK_CONTROL alone is a release. Escape cancels
  // while the button is still held, without asking the owner.
  const TCase cases[] = {{"left button held", false, MK_LBUTTON, true, S_OK, false},
                         {"right button held", false, MK_RBUTTON | MK_SHIFT, true, S_OK, false},
                         {"escape", true, MK_LBUTTON, true, DRAGDROP_S_CANCEL, false},
                         {"released", false, 0, true, DRAGDROP_S_DROP, true},
                         {"released, refused", false, MK_CONTROL, false, DRAGDROP_S_CANCEL, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    log.Clear();
    owner->AllowDrop = c.Allow;
    EXPECT_EQ(source->QueryContinueDrag(c.Escape, c.Keys), c.Answer);
    EXPECT_EQ(log.Has("drop"), c.Asked);
  }
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_NONE), DRAGDROP_S_USEDEFAULTCURSORS);

  // With the owner gone the proxy remains but no longer offers the interface. Both a held button
  // and a release now cancel, where they gave S_OK and a drop before.
  owner.Free();
  EXPECT_EQ(source->QueryContinueDrag(false, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(false, 0), DRAGDROP_S_CANCEL);
  EXPECT_FALSE(Supports<IZRLDropSourceOperation>(proxy));
  source.Free();
}

// Drags between the areas of a top-level: the left one is where they start, the right one holds a
// drop target of the program that sends its settings and reads the dragged text at the drop.
class DropSourceDrag : public DropAreaFixture {
 protected:
  void SetUp() override {
    DropAreaFixture::SetUp();
    MakeArea(400, TRect(200, 20, 380, 180));
    FFormat = RegisterClipboardFormat(u"Test.Nodes");
    FTarget = MakeOwned<TZRLDropTarget>(nullptr);
    FTarget->Config()->WriteString(u"Sorting", u"Mode", u"into");
    FTarget->OnOver = TZRLDropTargetOverEvent::FromCallable(
        [this](TObject*, TShiftState, const TPoint&, UnicodeString&, bool&, TZRLDropAction&) { FLog.Add("target:over"); });
    // Reading the text inside the drop event makes the source render it at that moment, while the
    // target's settings are still there for the provider to see.
    FTarget->OnDrop = TZRLDropTargetDropEvent::FromCallable([this](TObject*, TShiftState, const TPoint&, TZRLDropAction) {
      FLog.Add("target:drop");
      FTarget->GetDataAsString(FFormat, FDropped);
    });
    FTarget->SetTarget(FArea);
    // Turns a posted WM_USER into one step of the script: its WPARAM is the index into FSteps.
    // Other messages get the default handling.
    RegisterClass(u"Script", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    if (AMsg != WM_USER) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                    FSteps[AWParam]();
                    return LRESULT(0);
                  }));
    FScript = CreateWindow(u"Script", u"", true);
    FOwner = MakeOwned<TDragOwner>(FLog);
    Pump();
  }
  // The script window goes first, since its procedure uses this fixture, and the target goes
  // before the base class takes down the top-level whose area it is set on.
  void TearDown() override {
    DestroyWindow(FScript);
    FTarget.Free();
    FOwner.Free();
    DropAreaFixture::TearDown();
  }
  // A drop source of the nodes' text, owned through a proxy of the owner.
  TOwned<TZRLDropSource> MakeSource() {
    TOwned<TZRLDropSource> source =
        MakeOwned<TZRLDropSource>(MakeCounted<TZRLDropSourceOwnerProxy, IInterface>(FOwner.get()).get());
    // With copying as the only allowed action, a drag can end in the log only as "end:copy" or
    // "end:none".
    source->SetAllowedActions({dsaCopy});
    source->DataProviders()->Add(MakeOwned<TZRLDragDropDataProviderConfig>());
    TOwned<TTextProvider> provider = MakeOwned<TTextProvider>(FFormat, u"Node 1\r\nNode 2");
    FProvider = provider.get();
    // The provider's destructor sets this flag, possibly on the worker's thread, hence the atomic.
    // It is shared so that the fixture can still read it once the provider is gone; FProvider must
    // not be used after that.
    provider->Freed = FProviderFreed = std::make_shared<std::atomic<bool>>(false);
    source->DataProviders()->Add(std::move(provider));
    return source;
  }
  // The user's input during a drag on the main thread: each step runs from the drag's own loop.
  void Script(std::vector<std::function<void()>> ASteps) {
    // The steps are posted before Execute is called, as the test cannot act while it blocks; the
    // drag's message loop then runs them in order. A new script replaces the old steps, so
    // messages of an earlier one must have been handled by then.
    FSteps = std::move(ASteps);
    for (size_t i = 0; i < FSteps.size(); ++i) PostMessage(FScript, WM_USER, i, 0);
  }
  // A drag needs a button that is down: without it the source would take the first query for a
  // release and drop at once.
  void PressAtStart() {
    FBackend->Press(TPointerButton::Left, kStart);
    Pump();
  }

  static constexpr TPoint kStart{60, 60};
  // The area covers x from 200 to 380 and y from 20 to 180 in the top-level, so this point falls
  // inside it and kStart to its left.
  static constexpr TPoint kOnTarget{320, 100};
  TOwned<TZRLDropTarget> FTarget;
  TOwned<TDragOwner> FOwner;
  uint16_t FFormat = 0;
  TTextProvider* FProvider = nullptr;
  std::shared_ptr<std::atomic<bool>> FProviderFreed;
  HWND FScript = nullptr;
  std::vector<std::function<void()>> FSteps;
  TDragLog FLog;
  UnicodeString FDropped;
};

TEST_F(DropSourceDrag, OnTheMainThreadTheTargetsSettingsReachTheProvidersAndTheDropIsReported) {
  PressAtStart();
  TOwned<TZRLDropSource> source = MakeSource();
  Script({[&] { FBackend->MovePointer(kOnTarget); },
          [&] { FBackend->KeyDown(VK_SHIFT); },
          [&] { FBackend->Release(TPointerButton::Left, kOnTarget); }});
  EXPECT_TRUE(source->Execute());
  EXPECT_EQ(source->DropResult(), TZRLDropSourceActions{dsaCopy});
  EXPECT_EQ(FDropped, u"Node 1\r\nNode 2");
  // A single entry shows that the text was rendered once, and its value that the settings written
  // to the target in SetUp arrived before the provider was asked.
  EXPECT_EQ(FProvider->Asked, std::vector<std::u16string>{u"into"});
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"begin", "target:over", "drop", "target:drop", "end:copy"}));
  EXPECT_TRUE(FOwner->EndShift.Contains(ssShift));
  EXPECT_EQ(source->TargetConfig(), nullptr);  // only during the drag
  FBackend->KeyUp(VK_SHIFT);
  Pump();
}

TEST_F(DropSourceDrag, EscapeARefusalOrAnotherProgramsWindowEndTheDragWithNoAction) {
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    std::function<void()> End;
    std::vector<std::string> Log;
  };
  const TCase cases[] = {
      {"escape", [] {}, [this] { FBackend->TypeKey(VK_ESCAPE); }, {"begin", "target:over", "end:none"}},
      {"the owner refuses", [this] { FOwner->AllowDrop = false; },
       [this] { FBackend->Release(TPointerButton::Left, kOnTarget); }, {"begin", "target:over", "drop", "end:none"}},
      {"another program's window over the target", [this] { FBackend->SetOtherProgramWindow(TRect(300, 50, 400, 150)); },
       [this] { FBackend->Release(TPointerButton::Left, kOnTarget); }, {"begin", "drop", "end:none"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLog.Clear();
    // Undoes what the previous case may have prepared, a refusing owner or a covering window,
    // before this one prepares its own.
    FOwner->AllowDrop = true;
    FBackend->SetOtherProgramWindow(TRect());
    c.Prepare();
    PressAtStart();
    TOwned<TZRLDropSource> source = MakeSource();
    Script({[&] { FBackend->MovePointer(kOnTarget); }, c.End});
    EXPECT_FALSE(source->Execute());
    EXPECT_TRUE(source->DropResult().IsEmpty());
    EXPECT_EQ(FLog.Folded(), c.Log);
    EXPECT_FALSE(FLog.Has("target:drop"));
    // Escape ends the drag with the button still down; it has to come up here so that the next
    // case starts with a real press.
    FBackend->Release(TPointerButton::Left, kOnTarget);
    Pump();
  }
}

// The drag on a worker while the test's main loop runs.
class DropSourceWorker : public DropSourceDrag {
 protected:
  bool PumpUntilLogged(const std::string& AEntry) {
    return PumpUntil([&] { return FLog.Has(AEntry); });
  }
  // The worker frees the drop source, its providers with it, when the drag is over.
  bool PumpUntilDragGone() {
    // Waiting for the provider's end rather than for a log entry means the drag has written its
    // last entry, so the log can be compared as a whole.
    return PumpUntil([&] { return FProviderFreed && FProviderFreed->load(); });
  }
};

TEST_F(DropSourceWorker, TheOwnerHearsBeginDropAndEndOnTheMainThreadWhichPaintsMeanwhile) {
  const int32_t paints = FArea->Paints;
  FBackend->Activate(FForm->Handle());
  FArea->SetFocus();
  FBackend->TypeKey(VK_DELETE);
  // Delete must reach the area once before the drag. Only then does a count that stays at 1
  // afterwards show that the drag took the second key, and not that the area lacked the focus.
  ASSERT_TRUE(PumpUntil([&] { return FArea->Keys == 1; }));
  PressAtStart();
  // Hands the source over to the worker. From here the test can follow it only through the log,
  // the backend and the provider's flag.
  TZRLDropSource::ExecuteInThread(MakeSource());
  // The log entry alone is not enough: the pointer is moved only once the drag has grabbed input,
  // so that the move goes to the drag.
  ASSERT_TRUE(PumpUntil([&] { return FLog.Has("begin") && FBackend->Grabbed(); }));
  FBackend->MovePointer(kOnTarget);
  ASSERT_TRUE(PumpUntilLogged("target:over"));
  FArea->Invalidate();
  // The area can paint now only if the main thread keeps handling messages while the drag is under
  // way on the worker.
  ASSERT_TRUE(PumpUntil([&] { return FArea->Paints > paints; }));
  // Keys typed during the drag are the drag's (input keeps its order: the key comes before the
  // release that ends the drag): Delete reaches no control.
  FBackend->TypeKey(VK_DELETE);
  FBackend->Release(TPointerButton::Left, kOnTarget);
  ASSERT_TRUE(PumpUntilDragGone());
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"begin", "target:over", "drop", "target:drop", "end:copy"}));
  EXPECT_EQ(FDropped, u"Node 1\r\nNode 2");
  EXPECT_EQ(FArea->Keys, 1);
  for (uint32_t thread : FLog.Threads()) EXPECT_EQ(thread, MainThreadID());
  EXPECT_FALSE(FBackend->KeyboardGrabbed());  // the drag gave input back
}

TEST_F(DropSourceWorker, ADragThatRaisesStillEndsAndItsErrorIsReported) {
  // Stands before the drag starts, so that the error is collected whenever the worker reports it.
  TCaughtErrors caught;
  FOwner->RaiseAtDrop = true;
  PressAtStart();
  TZRLDropSource::ExecuteInThread(MakeSource());
  ASSERT_TRUE(PumpUntil([&] { return FBackend->Grabbed(); }));
  FBackend->MovePointer(kOnTarget);
  ASSERT_TRUE(PumpUntilLogged("target:over"));
  FBackend->Release(TPointerButton::Left, kOnTarget);
  ASSERT_TRUE(PumpUntilDragGone());
  // The owner logs "drop" before it raises. The target then gets no drop, yet the owner still
  // hears the end, with no action.
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"begin", "target:over", "drop", "end:none"}));
  EXPECT_EQ(caught.Reports(), std::vector<std::string>{"Error in a drag: The owner failed"});
  EXPECT_FALSE(FBackend->KeyboardGrabbed());  // the drag gave input back
}

TEST_F(DropSourceWorker, AnOwnerFreedDuringTheDragCancelsItAtTheNextChange) {
  PressAtStart();
  TZRLDropSource::ExecuteInThread(MakeSource());
  ASSERT_TRUE(PumpUntil([&] { return FLog.Has("begin") && FBackend->Grabbed(); }));
  FBackend->MovePointer(kOnTarget);
  ASSERT_TRUE(PumpUntilLogged("target:over"));
  // The drag goes on after this until the source is next queried; then the proxy finds no owner
  // and the answer is to cancel. No "end" entry follows, because the object that would log it is
  // gone.
  FOwner.Free();
  FBackend->KeyDown(VK_CONTROL);  // a key change asks the source
  ASSERT_TRUE(PumpUntilDragGone());
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"begin", "target:over"}));
  EXPECT_FALSE(FLog.Has("target:drop"));
  EXPECT_FALSE(FBackend->KeyboardGrabbed());  // the drag gave input back
  // The cancelled drag left both Control and the mouse button down, so the test lets go of them
  // itself.
  FBackend->KeyUp(VK_CONTROL);
  FBackend->Release(TPointerButton::Left, kOnTarget);
  Pump();
}

}  // namespace
