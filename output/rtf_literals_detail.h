/*
 * Holds the same fixed RTF runs as rtf_literals.h, character for character, but as 8-bit views for
 * output built in std::string; RTF written this way is ASCII, one byte per character. Its names
 * are the same as those of rtf_literals.h and live in the same namespace, so a translation unit
 * can include only one of the two headers. An edit to a run here belongs in its UTF-16 counterpart
 * as well, or the two outputs drift apart. As there, each array is one run cut into pieces that
 * are joined in order with no separator.
 */
#pragma once

#include <string_view>

// The fixed runs of control words the RTF filter writes around its pages, shapes and table rows.
namespace wendrel::output::rtf {

// Document defaults and the nine list levels, ending with the paragraph reset that opens a page.
inline constexpr std::string_view kDocumentDefaults[] = {
    "\\widowctrl\\ftnbj\\aenddoc\\noxlattoyen\\expshrtn",
    "\\noultrlspc\\dntblnsbdb\\nospaceforul\\hyphcaps0\\formshade",
    "\\horzdoc\\dgmargin\\dghspace180\\dgvspace180\\dghorigin1800",
    "\\dgvorigin1440\\dghshow1\\dgvshow1 \\jexpand\\viewkind1\\viewscale75",
    "\\pgbrdrhead\\pgbrdrfoot\\splytwnine\\ftnlytwnine\\htmautsp",
    "\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd\\lyttblrtgr",
    "\\lnbrkrule \\fet0\\sectd \\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl",
    "{\\*\\pnseclvl1 \\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}",
    "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}",
    "{\\*\\pnseclvl5 \\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}",
    "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}",
    "\\pard\\plain ",
};

// Paragraph and character defaults, and the group that holds the page's region shapes.
inline constexpr std::string_view kParagraphDefaults[] = {
    "\\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto",
    "\\adjustright\\rin0\\lin0\\itap0 ",
    "\\fs24\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033 ",
    "{\\fs20\\lang1024\\langfe1024\\noproof",
};

// A text-box shape: its properties, after the position, and the opening of its text.
inline constexpr std::string_view kShapeStart[] = {
    "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara",
    "\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0\\shplid1028",
    "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFlipH}{\\sv 0}}",
    "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn lTxid}{\\sv 65536}}",
    "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}",
    "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}",
    "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}",
    "{\\sp{\\sn fLine}{\\sv 0}}",
    "{\\shptxt \\pard\\plain \\li0\\ri0\\widctlpar",
    "\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0",
};

// The drawing object that readers without shapes show instead.
inline constexpr std::string_view kFallbackStart[] = {
    "{\\shprslt{\\*\\do\\dobxcolumn\\dobypara",
    "\\dodhgt8192\\dptxbx\\dptxlrtb{\\dptxbxtext\\pard\\plain ",
    "\\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto",
};
// Finishes the paragraph properties opened by the last piece of kFallbackStart and then adds
// \dptxbxmar0, which is all that sets it apart from kFallbackMarginOther.
inline constexpr std::string_view kFallbackMarginBefore = "\\adjustright\\rin0\\lin0\\itap0 \\dptxbxmar0";
// Ends in a space so that whatever is written next is taken as text or a new control word, not as
// more of \itap0.
inline constexpr std::string_view kFallbackMarginOther = "\\adjustright\\rin0\\lin0\\itap0 ";
// Closes two of the three groups that kFallbackStart opens; for the braces to balance, the
// \dptxbxtext group has to be closed after the fallback's text and before this run.
inline constexpr std::string_view kFallbackFill[] = {
    "\\dpfillfgcr255\\dpfillfgcg255",
    "\\dpfillfgcb255\\dpfillbgcr255\\dpfillbgcg255",
    "\\dpfillbgcb255\\dpfillpat1\\dplinehollow}}",
};

// Every row has two cells whose right edges are 1000 and 4000 twips.
inline constexpr std::string_view kRowStart[] = {
    "\\trowd \\trgaph108\\trleft-108\\trftsWidth1",
    "\\trautofit1\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3 ",
    "\\clvertalt\\brdrnone \\brdrnone ",
    "\\brdrnone \\brdrnone \\cltxlrtb",
    "\\clftsWidth3\\clwWidth1100 \\cellx1000\\clvertalt",
    "\\brdrnone \\brdrnone \\brdrnone ",
    "\\brdrnone \\cltxlrtb\\clftsWidth3\\clwWidth4100 ",
    "\\cellx4000\\pard\\plain \\ql \\li0\\ri0\\nowidctlpar\\widctlpar\\intbl\\aspalpha",
    "\\aspnum\\faauto\\adjustright\\rin0\\lin0 \\fs24\\lang1033\\langfe1033",
    "\\cgrid\\langnp1033\\langfenp1033\\intbl {",
};
// Its first brace closes the one kRowStart leaves open; the row definition of kRowStart then
// follows again, wrapped in a group and ended by \row, so cell widths and edges must be changed in
// both arrays together.
inline constexpr std::string_view kRowEnd[] = {
    "} \\pard \\ql \\li0\\ri0\\nowidctlpar\\widctlpar\\intbl",
    "\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0 ",
    "{\\trowd \\trgaph108\\trleft-108\\trftsWidth1\\trautofit1",
    "\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3 ",
    "\\clvertalt\\brdrnone \\brdrnone ",
    "\\brdrnone \\brdrnone \\cltxlrtb",
    "\\clftsWidth3\\clwWidth1100 \\cellx1000\\clvertalt",
    "\\brdrnone \\brdrnone \\brdrnone ",
    "\\brdrnone \\cltxlrtb\\clftsWidth3\\clwWidth4100 \\cellx4000\\row }",
};

// The border words and the \par that ends the current paragraph are written as one run.
inline constexpr std::string_view kRule = "\\brdrs\\brdrb\\brdrl\\brdrr\\par";

}  // namespace wendrel::output::rtf
