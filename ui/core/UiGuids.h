// Identifiers the framework's elements answer in QueryInterface. The object identifier returns the
// element itself without a reference (a borrowed pointer); every other one adds a reference.
#pragma once

#include "platform/core/Guid.h"

inline constexpr IID IID_XElementObject = np::MakeGuid("7DEDFF53-A840-48B3-AA74-A68882A02071");
inline constexpr IID IID_CXFrame = np::MakeGuid("986D2768-F3E7-4A4D-8D41-2206AC4EB159");
inline constexpr IID IID_CXDockPanel = np::MakeGuid("E1E3A3FA-0354-4214-B465-F05150D3E71C");
inline constexpr IID IID_CXDraw = np::MakeGuid("BF949169-B951-4091-9529-0292A131F2E0");
inline constexpr IID IID_CBaseImage = np::MakeGuid("B472F20D-31AF-4030-8D72-CFEEC72DC65F");
inline constexpr IID IID_CSDImage = np::MakeGuid("93F7ABD3-3C65-45CF-B975-4CAE53716459");
inline constexpr IID IID_CXBrush = np::MakeGuid("2268F8B2-590F-4DDA-AA0B-EFD2C17BBDAF");
inline constexpr IID IID_CXText = np::MakeGuid("66E9E98C-79FC-43D4-95BD-07B0F0F2A8EA");
inline constexpr IID IID_CGpImage = np::MakeGuid("A1A281D4-C221-43E2-9CB0-A8686C402A85");
inline constexpr IID IID_CXImgNum = np::MakeGuid("8D7A2CE4-54DC-4B0E-A239-101CD9569F7D");
inline constexpr IID IID_CXFont = np::MakeGuid("A444497A-C6A9-4141-A170-96255A3EFA80");
inline constexpr IID IID_CXWindow = np::MakeGuid("10E763B6-11EC-44BB-A8E9-8E48DF1B7325");
inline constexpr IID IID_CLayerdWindow = np::MakeGuid("53379EE0-D0C8-4179-B271-B577995A2C3A");
inline constexpr IID IID_CXFloatWnd = np::MakeGuid("75D94C73-C2C0-4441-8949-44D5093B4791");
inline constexpr IID IID_CShadeWnd = np::MakeGuid("51E2F4A9-D211-47E2-AAE8-D47FE17841D2");
inline constexpr IID IID_CXStandardWin = np::MakeGuid("E3FFBD12-7019-488B-A4FB-782008453308");
inline constexpr IID IID_CXDialog = np::MakeGuid("6ED9EAD9-1B75-4948-A4C0-B0B9D3A518B0");
inline constexpr IID IID_CXAltF4Wnd = np::MakeGuid("B9F39267-1601-4743-8410-11F889184FE9");
inline constexpr IID IID_CToolTipWnd = np::MakeGuid("27E03C38-1263-469D-ABD1-D0476DD6472D");
inline constexpr IID IID_CXMenu = np::MakeGuid("08765BE2-6B32-41C5-ABEB-B879B253556E");
inline constexpr IID IID_CXMenuEx = np::MakeGuid("B364BCAF-46EA-440F-98A5-4B629DC3094F");
inline constexpr IID IID_CXMenuItem2 = np::MakeGuid("60FCA67E-94B1-4EC6-BB80-ACFC0904C967");
inline constexpr IID IID_CQZChildWindow = np::MakeGuid("0764E8AD-FB41-438F-8463-93E0D3DB70C5");
inline constexpr IID IID_CXChildWnd = np::MakeGuid("41A1C04D-456E-441E-98C8-1F93260E7184");
inline constexpr IID IID_CXEdit = np::MakeGuid("9234EF4F-3F3D-43A0-9188-8455E0C9343B");
inline constexpr IID IID_CXLayerEdit = np::MakeGuid("6A3B233D-650D-471E-B16D-CE836108D490");
inline constexpr IID IID_CXChildrenHostWnd = np::MakeGuid("53AF106E-042C-4472-90D1-810EB7F553D9");
inline constexpr IID IID_CXStatic = np::MakeGuid("1682BFD5-37E3-42A2-9FEE-4094838CB4C5");
inline constexpr IID IID_CQuickPaintFrame = np::MakeGuid("6E8FFA3B-9B37-4589-BF35-BBA836AB0D2A");
inline constexpr IID IID_CDragItem = np::MakeGuid("47701838-1E63-4959-A6AC-4E8674B3E3C5");
inline constexpr IID IID_CXButton = np::MakeGuid("6B067DF0-4193-46A7-AB0B-9BE43E9E74FE");
inline constexpr IID IID_CXTabItem = np::MakeGuid("838BC246-27BA-42AE-BC4F-3E92850C0C8D");
inline constexpr IID IID_CXDropListCtrl = np::MakeGuid("4555F690-04DB-496B-B95D-38D9326DA0B5");
inline constexpr IID IID_CXTreeItem = np::MakeGuid("D64A97C2-9A03-440A-B074-3388065914A0");
inline constexpr IID IID_CDragContainer = np::MakeGuid("7FE59D36-701A-4833-8923-F0605A5B0A9D");
inline constexpr IID IID_CMatrixBox = np::MakeGuid("7ECA1425-E891-48CA-A9AD-A19A67100FDB");
inline constexpr IID IID_CXStackPanel = np::MakeGuid("E6D5489E-C83B-45C0-A4A4-4DD39B567A70");
inline constexpr IID IID_CXTabCtrl = np::MakeGuid("0E05801D-D826-4AE8-8F31-7F1C66070C4B");
inline constexpr IID IID_CXTreeCtrl = np::MakeGuid("0D383C71-E72A-48E5-BC55-B57B5A537A11");
inline constexpr IID IID_CXStackPanelEx = np::MakeGuid("7DED587E-7388-4F5C-90ED-FF165D3F0BBD");
inline constexpr IID IID_CXScrollFrame = np::MakeGuid("E1029378-7275-4329-BA45-37C48A67399E");
inline constexpr IID IID_CXVScrollBar = np::MakeGuid("F71335CA-8078-44EA-AA19-076D708E5BC5");
inline constexpr IID IID_CXHScrollBar = np::MakeGuid("243C0E8C-7764-4A23-9B2D-323E9E3EF007");
inline constexpr IID IID_CXSlider = np::MakeGuid("F955C8A4-2C47-443D-996C-5E5B8F21059A");
inline constexpr IID IID_CXCheckBox = np::MakeGuid("2FC099C2-44F1-417B-A53E-7A3CBDEB6399");
inline constexpr IID IID_CXArrowButton = np::MakeGuid("B4FB0D79-312A-445D-A5EA-861DBCB19CD0");
inline constexpr IID IID_CXListBox = np::MakeGuid("2EC68C9E-19BD-4BD3-B889-D9D8FFA649AA");
inline constexpr IID IID_CDynTabCtrlContainer = np::MakeGuid("0C58DBD8-727A-4F65-9895-403DC3CB09A7");
inline constexpr IID IID_CXAnimation = np::MakeGuid("2341F8C8-A1C7-4B63-9D1E-645CA32A2852");
inline constexpr IID IID_CXProgressCtrl = np::MakeGuid("70C458C1-8D30-474F-9A36-AAFE932A540E");
