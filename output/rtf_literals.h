/*
 * Holds fixed runs of RTF control words as UTF-16 views, for output built in std::u16string. The
 * runs cover the document and section defaults with the list levels, and the paragraph defaults.
 * They also cover the start of a text-box shape, the drawing object that readers without shapes
 * show in its place, and the two ends of a two-cell table row. Each array is one run split into
 * short pieces that are meant to be joined in order with nothing between them. Every view refers
 * to a string literal, so the arrays own no storage and can be used in constant expressions.
 */
#pragma once

#include <string_view>

// The fixed runs of control words the RTF filter writes around its pages, shapes and table rows.
namespace wendrel::output::rtf {

// Document defaults and the nine list levels, ending with the paragraph reset that opens a page.
inline constexpr std::u16string_view kDocumentDefaults[] = {
    u"\\widowctrl\\ftnbj\\aenddoc\\noxlattoyen\\expshrtn",
    u"\\noultrlspc\\dntblnsbdb\\nospaceforul\\hyphcaps0\\formshade",
    u"\\horzdoc\\dgmargin\\dghspace180\\dgvspace180\\dghorigin1800",
    u"\\dgvorigin1440\\dghshow1\\dgvshow1 \\jexpand\\viewkind1\\viewscale75",
    u"\\pgbrdrhead\\pgbrdrfoot\\splytwnine\\ftnlytwnine\\htmautsp",
    u"\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd\\lyttblrtgr",
    u"\\lnbrkrule \\fet0\\sectd \\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl",
    u"{\\*\\pnseclvl1 \\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    u"{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    u"{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    u"{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}",
    u"{\\*\\pnseclvl5 \\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    u"{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    u"{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    u"{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}",
    u"{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    u"\\pard\\plain ",
};

// Paragraph and character defaults, and the group that holds the page's region shapes.
inline constexpr std::u16string_view kParagraphDefaults[] = {
    u"\\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto",
    u"\\adjustright\\rin0\\lin0\\itap0 ",
    u"\\fs24\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033 ",
    u"{\\fs20\\lang1024\\langfe1024\\noproof",
};

// A text-box shape: its properties, after the position, and the opening of its text.
inline constexpr std::u16string_view kShapeStart[] = {
    u"\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara",
    u"\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0\\shplid1028",
    u"{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFlipH}{\\sv 0}}",
    u"{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn lTxid}{\\sv 65536}}",
    u"{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}",
    u"{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}",
    u"{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}",
    u"{\\sp{\\sn fLine}{\\sv 0}}",
    u"{\\shptxt \\pard\\plain \\li0\\ri0\\widctlpar",
    u"\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0",
};

// The drawing object that readers without shapes show instead.
inline constexpr std::u16string_view kFallbackStart[] = {
    u"{\\shprslt{\\*\\do\\dobxcolumn\\dobypara",
    u"\\dodhgt8192\\dptxbx\\dptxlrtb{\\dptxbxtext\\pard\\plain ",
    u"\\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto",
};
// This and kFallbackMarginOther both complete the paragraph properties that the last piece of
// kFallbackStart begins; this one also adds \dptxbxmar0 after the space that ends them, and that
// is their only difference.
inline constexpr std::u16string_view kFallbackMarginBefore = u"\\adjustright\\rin0\\lin0\\itap0 \\dptxbxmar0";
// The trailing space delimits \itap0, so the next character written is not read as part of that
// control word.
inline constexpr std::u16string_view kFallbackMarginOther = u"\\adjustright\\rin0\\lin0\\itap0 ";
// kFallbackStart opens three groups (\shprslt, \do and \dptxbxtext) and this run closes only two,
// so the \dptxbxtext group must already be closed when it is written; after it the fallback result
// is complete.
inline constexpr std::u16string_view kFallbackFill[] = {
    u"\\dpfillfgcr255\\dpfillfgcg255",
    u"\\dpfillfgcb255\\dpfillbgcr255\\dpfillbgcg255",
    u"\\dpfillbgcb255\\dpfillpat1\\dplinehollow}}",
};

// Every row has two cells whose right edges are 1000 and 4000 twips.
inline constexpr std::u16string_view kRowStart[] = {
    u"\\trowd \\trgaph108\\trleft-108\\trftsWidth1",
    u"\\trautofit1\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3 ",
    u"\\clvertalt\\brdrnone \\brdrnone ",
    u"\\brdrnone \\brdrnone \\cltxlrtb",
    u"\\clftsWidth3\\clwWidth1100 \\cellx1000\\clvertalt",
    u"\\brdrnone \\brdrnone \\brdrnone ",
    u"\\brdrnone \\cltxlrtb\\clftsWidth3\\clwWidth4100 ",
    u"\\cellx4000\\pard\\plain \\ql \\li0\\ri0\\nowidctlpar\\widctlpar\\intbl\\aspalpha",
    u"\\aspnum\\faauto\\adjustright\\rin0\\lin0 \\fs24\\lang1033\\langfe1033",
    u"\\cgrid\\langnp1033\\langfenp1033\\intbl {",
};
// The opening brace closes the group that kRowStart leaves open after \intbl. The row definition
// is then repeated inside its own group before \row. Its widths and \cellx edges copy those of
// kRowStart, so changing them in one array alone gives the row two definitions that disagree.
inline constexpr std::u16string_view kRowEnd[] = {
    u"} \\pard \\ql \\li0\\ri0\\nowidctlpar\\widctlpar\\intbl",
    u"\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0 ",
    u"{\\trowd \\trgaph108\\trleft-108\\trftsWidth1\\trautofit1",
    u"\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3 ",
    u"\\clvertalt\\brdrnone \\brdrnone ",
    u"\\brdrnone \\brdrnone \\cltxlrtb",
    u"\\clftsWidth3\\clwWidth1100 \\cellx1000\\clvertalt",
    u"\\brdrnone \\brdrnone \\brdrnone ",
    u"\\brdrnone \\cltxlrtb\\clftsWidth3\\clwWidth4100 \\cellx4000\\row }",
};

// Border control words followed by \par, so writing this run also ends the current paragraph.
inline constexpr std::u16string_view kRule = u"\\brdrs\\brdrb\\brdrl\\brdrr\\par";

}  // namespace wendrel::output::rtf
