// XSkinRoot: construction, loading, the control factory and unloading. Painting, input
// and the run-time host interface are in XSkinRootRun.cpp.
#include "skin/XSkinRoot.h"

#include "atl/XWindowSubclass.h"
#include "foundation/XLanguage.h"
#include "foundation/XWindowHelpers.h"
#include "foundation/XXml.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinCheckBox.h"
#include "skin/XSkinComboBox.h"
#include "skin/XSkinListBox.h"
#include "skin/XSkinProgress.h"
#include "skin/XSkinRegion.h"
#include "skin/XSkinSelectionSlider.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinValues.h"
#include "skin/XSkinWindow.h"

#include <cwchar>

namespace {

const wchar_t kClassName[] = L"XSKIN_CLASS";
const wchar_t kWindowName[] = L"XSKIN_NAME";
const wchar_t kRootProperty[] = L"XSKIN_PROP";
const COLORREF kTooltipColor = RGB(241, 255, 188);
const UINT_PTR kFadeTimer = 3;

// The control classes built into the toolkit, by element name.
template <class T>
XSkinControl* Make()
{
    return new T;
}
const struct
{
    const wchar_t* name;
    XSkinControl* (*create)();
} kBuiltInClasses[] = {
    {L"Static", Make<XSkinStatic>},     {L"Button", Make<XSkinButton>},
    {L"CheckBox", Make<XSkinCheckBox>}, {L"Region", Make<XSkinRegion>},
    {L"Splitter", Make<XSkinSplitter>}, {L"Progress", Make<XSkinProgress>},
    {L"Slider", Make<XSkinSlider>},
    {L"SelectionSlider", Make<XSkinSelectionSlider>},
    {L"ListBox", Make<XSkinListBox>},
    {L"ComboBox", Make<XSkinComboBox>},
    {L"Window", Make<XSkinWindow>},
};

const struct
{
    const wchar_t* name;
    int type;
} kAlignTypes[] = {
    {L"left", XALIGN_LEFT},
    {L"right", XALIGN_RIGHT},
    {L"top", XALIGN_TOP},
    {L"bottom", XALIGN_BOTTOM},
    {L"client", XALIGN_CLIENT},
    {L"fixed", XALIGN_FIXED},
    {L"hardfixed", XALIGN_HARDFIXED},
    {L"center", XALIGN_CENTER},
    {L"top_center", XALIGN_TOP_CENTER},
    {L"rightbottom", XALIGN_RIGHTBOTTOM},
    {L"leftbottom", XALIGN_LEFTBOTTOM},
    {L"righttop", XALIGN_RIGHTTOP},
    {L"lefttop", XALIGN_LEFTTOP},
    {L"leftcenter", XALIGN_LEFTCENTER},
    {L"rightcenter", XALIGN_RIGHTCENTER},
};

// A size attribute: "fit2text", a percentage (the number before "%", not scaled) or pixels
// scaled by the skin DPI.
void ParseSize(const CStringW& value, int& size, int& percent, int& fitText)
{
    if (value == L"fit2text") {
        fitText = 1;
    } else if (!value.IsEmpty() && value[value.GetLength() - 1] == L'%') {
        size = static_cast<int>(wcstol(value, nullptr, 10));
        percent = 1;
    } else {
        size = XSkinParseInt(value);
    }
}

// The index of the value in the keyword list, or -1.
template <size_t N> int FindKeyword(const CStringW& value, const wchar_t* const (&keywords)[N])
{
    for (size_t i = 0; i < N; i++)
        if (value == keywords[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---- radio groups ----

void XSkinRadioGroups::Add(const wchar_t* name, XSkinCheckBox* checkBox)
{
    if (CAtlList<XSkinCheckBox*>* list = GetList(name))
        list->AddTail(checkBox);
}

CAtlList<XSkinCheckBox*>* XSkinRadioGroups::GetList(const wchar_t* name)
{
    CAtlList<XSkinCheckBox*>* list = Find(name);
    if (!list) {
        list = new CAtlList<XSkinCheckBox*>;
        m_groups.SetAt(CStringW(name), list);
    }
    return list;
}

CAtlList<XSkinCheckBox*>* XSkinRadioGroups::Find(const wchar_t* name) const
{
    CAtlList<XSkinCheckBox*>* list = nullptr;
    return m_groups.Lookup(CStringW(name), list) ? list : nullptr;
}

void XSkinRadioGroups::Remove(const wchar_t* name, XSkinCheckBox* checkBox)
{
    if (CAtlList<XSkinCheckBox*>* list = Find(name)) {
        if (POSITION pos = list->Find(checkBox))
            list->RemoveAt(pos);
    }
}

void XSkinRadioGroups::RemoveAll()
{
    POSITION pos = m_groups.GetStartPosition();
    while (pos)
        delete m_groups.GetNextValue(pos);
    m_groups.RemoveAll();
}

// ---- host subclasser ----

bool XSkinMainWindowSubClasser::Install(HWND host, XSkinRoot* root)
{
    Remove();
    if (!host || !ATL::XSubclassWindow(host, Proc, reinterpret_cast<UINT_PTR>(this),
                                       reinterpret_cast<DWORD_PTR>(root)))
        return false;
    m_host = host;
    return true;
}

void XSkinMainWindowSubClasser::Remove()
{
    if (m_host) {
        ATL::XUnsubclassWindow(m_host, Proc, reinterpret_cast<UINT_PTR>(this));
        m_host = nullptr;
    }
}

LRESULT CALLBACK XSkinMainWindowSubClasser::Proc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR id, DWORD_PTR ref)
{
    XSkinRoot* root = reinterpret_cast<XSkinRoot*>(ref);
    if (uMsg == WM_PARENTNOTIFY) {
        root->OnParentNotify(wParam);
    } else if (uMsg == WM_NCDESTROY) {
        // the host goes away before the skin unloads: let go of it
        reinterpret_cast<XSkinMainWindowSubClasser*>(id)->Remove();
    }
    return ATL::XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
}

// ---- construction ----

XSkinRoot::XSkinRoot()
    : m_language(nullptr), m_rightToLeft(0), m_resizableBorder(0), m_tooltipsEnabled(1),
      m_menuOwner(nullptr), m_menuButtonId(0), m_nextMenuButton(nullptr), m_width(0),
      m_height(0), m_leaveTracking(0), m_host(nullptr), m_instance(nullptr), m_hidden(nullptr),
      m_focus(nullptr), m_windowRegion(nullptr), m_regionApplied(0), m_captured(nullptr),
      m_bodyColor(static_cast<COLORREF>(-1)), m_debugSkin(0), m_radioGroups(nullptr),
      m_tooltip(nullptr), m_tooltipOwner(nullptr), m_pendingTooltip(nullptr),
      m_pendingAutoHide(0), m_pendingCursor{0, 0}, m_fader(this)
{
    m_tooltipSettings = TooltipSettings{0, 0, kTooltipColor, 0, 0};
    m_defaultFont.size = 9;
    m_defaultFont.bold = 0;
    m_defaultFont.color = 0;
    Unload();
}

XSkinRoot::~XSkinRoot()
{
    Unload();
    m_idTable.Clear();
    m_store.Clear();
}

void XSkinRoot::Reset()
{
    Unload();
}

void XSkinRoot::ResetDefaultFont()
{
    int height = 0;
    m_defaultFont.face = GetGuiFontName(&height);
    m_defaultFont.size = MulDiv(height, 96, XSkinScreenDpi());
    m_defaultFont.bold = 0;
    m_defaultFont.color = 0;
}

void XSkinRoot::Unload()
{
    DeleteTooltip();
    m_fader.Clear();
    m_tooltipSettings = TooltipSettings{0, 0, kTooltipColor, 0, 0};
    m_layout.Free();
    m_store.Clear();
    m_idTable.Reset();
    if (m_image.bits)
        m_image.FillWithAlpha(0, 0);
    XSkinControl::Reset(); // every control is deleted
    delete m_radioGroups;
    m_radioGroups = nullptr;
    if (m_regionApplied && m_subClasser.GetHost())
        SetWindowRgn(m_subClasser.GetHost(), nullptr, TRUE);
    m_regionApplied = 0;
    m_focus = nullptr;
    m_captured = nullptr;
    m_nextMenuButton = nullptr;
    m_menuOwner = nullptr;
    m_menuButtonId = 0;
    m_width = m_height = 0;
    m_skinFileName.Empty();
    m_name = L"ROOT";
    m_subClasser.Remove();
    m_host = nullptr;
    m_instance = nullptr;
    m_commandQueue.RemoveAll();
    m_alignQueue.RemoveAll();
    m_hoverControls.RemoveAll();
    m_leaveTracking = 0;
    m_dirtyRects.RemoveAll();
    m_language = nullptr;
    m_controlClasses.RemoveAll();
    if (m_hidden) {
        KillTimer(m_hidden, 3);
        KillTimer(m_hidden, 1);
        KillTimer(m_hidden, 2);
        KillTimer(m_hidden, 4);
        DestroyWindow(m_hidden);
        m_hidden = nullptr;
    }
    if (m_windowRegion)
        DeleteObject(m_windowRegion);
    m_windowRegion = nullptr;
    m_root = this;
    ResetDefaultFont();
    m_bodyColor = static_cast<COLORREF>(-1);
    m_debugSkin = 0;
    m_error.Clear();
}

XSkinRadioGroups& XSkinRoot::GetRadioGroups()
{
    if (!m_radioGroups)
        m_radioGroups = new XSkinRadioGroups;
    return *m_radioGroups;
}

// ---- errors and registrations ----

void XSkinRoot::SetError(int code, const wchar_t* str1, const wchar_t* str2, int line, int column)
{
    m_error.Clear();
    m_error.code = code;
    m_error.str1 = str1 ? str1 : L"";
    m_error.str2 = str2 ? str2 : L"";
    m_error.line = line;
    m_error.column = column;
}

void XSkinRoot::SetXmlError(const wchar_t* fileName, int xmlCode, int line, int column)
{
    m_error.Clear();
    m_error.code = XSKIN_ERR_XML_PARSE;
    m_error.str1 = fileName ? fileName : L"";
    m_error.line = m_error.xmlLine = line;
    m_error.column = m_error.xmlColumn = column;
    m_error.xmlCode = xmlCode;
}

int XSkinRoot::RegisterControlClass(const wchar_t* name, XSkinControlCreator creator, void* param)
{
    XSkinControlClass existing;
    if (!name || !creator || FindControlClass(nullptr, name, existing))
        return 0;
    XSkinControlClass entry;
    entry.creator = creator;
    entry.name = name;
    entry.param = param;
    m_controlClasses.AddTail(entry);
    return 1;
}

int XSkinRoot::FindControlClass(const XXmlNode* element, const wchar_t* name,
                                XSkinControlClass& out)
{
    POSITION pos = m_controlClasses.GetHeadPosition();
    while (pos) {
        const XSkinControlClass& entry = m_controlClasses.GetNext(pos);
        if (entry.name == name) {
            out = entry;
            return 1;
        }
    }
    if (element)
        SetError(XSKIN_ERR_WRONG_TAG, name, L"", element->GetLine(), element->GetColumn());
    return 0;
}

CStringW XSkinRoot::ResolveName(const wchar_t* value)
{
    if (!m_language || !value)
        return CStringW();
    return CStringW(m_language->GetText(value, L"SKIN"));
}

// ---- loading ----

int XSkinRoot::LoadSkin(HINSTANCE instance, HWND host, const wchar_t* sourcePath,
                        const wchar_t* skinFilePath, int width, int height, int keepZipOpen)
{
    if (m_host)
        return 0; // one skin at a time: hosts Reset first
    CStringW path(skinFilePath ? skinFilePath : L"");
    path.Replace(L'/', L'\\');
    const int slash = path.ReverseFind(L'\\');
    const CStringW folder = slash >= 0 ? path.Left(slash) : CStringW();
    const CStringW file = slash >= 0 ? path.Mid(slash + 1) : path;
    if (!m_store.Open(this, sourcePath, folder, 0)) {
        SetError(XSKIN_ERR_OPEN_FILE, sourcePath, L"", 0, 0);
        return 0;
    }
    return LoadSkinXml(instance, host, file, width, height, keepZipOpen);
}

bool XSkinRoot::CreateHiddenWindow(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HiddenWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc))
            return false;
    }
    m_hidden = CreateWindowExW(0, kClassName, kWindowName, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               instance, this);
    if (!m_hidden)
        return false;
    SetPropW(m_hidden, kRootProperty, this);
    SetTimer(m_hidden, kFadeTimer, 20, nullptr);
    return true;
}

int XSkinRoot::LoadSkinXml(HINSTANCE instance, HWND host, const wchar_t* fileName, int width,
                           int height, int keepZipOpen)
{
    // The host stays the root's from here on, also when the load fails: the host resets.
    m_host = host;
    m_subClasser.Install(host, this);
    m_instance = instance;
    if (!CreateHiddenWindow(instance))
        return 0;

    m_skinFileName = fileName;
    XSkinFileBuffer buffer;
    if (!m_store.ReadFile(fileName, buffer)) {
        SetError(XSKIN_ERR_OPEN_FILE, fileName, L"", 0, 0);
        return 0;
    }
    XXml xml;
    if (!xml.Parse(buffer.data, buffer.length)) {
        SetXmlError(fileName, xml.GetErrorCode(), xml.GetErrorLine(), xml.GetErrorColumn());
        return 0;
    }
    buffer.Free();
    if (xml.GetName() != L"XSkin") {
        SetError(XSKIN_ERR_ROOT_TAG, fileName, xml.GetName(), xml.GetLine(), xml.GetColumn());
        return 0;
    }
    const XXmlNode* head = xml.FindChild(L"Head");
    if (!head) {
        SetError(XSKIN_ERR_NO_HEAD, fileName, L"", xml.GetLine(), xml.GetColumn());
        return 0;
    }
    const XXmlNode* body = xml.FindChild(L"Body");
    if (!body) {
        SetError(XSKIN_ERR_NO_BODY, fileName, L"", xml.GetLine(), xml.GetColumn());
        return 0;
    }
    if (!LoadHead(head, width, height))
        return 0;
    CStringW value;
    if (body->GetAttribute(L"Color", value))
        m_bodyColor = XSkinParseColor(value);
    m_layout.CreateRoot();
    if (!BuildControls(m_layout.GetRoot(), this, body))
        return 0;
    CreateTooltip();
    SetSize(width, height);
    if (!keepZipOpen)
        m_store.CloseZip();
    return 1;
}

int XSkinRoot::LoadHead(const XXmlNode* head, int& width, int& height)
{
    CStringW value;
    if (const XXmlNode* size = head->FindChild(L"WindowSize")) {
        CStringW w, h;
        if (!size->GetAttribute(L"Width", w)) {
            SetError(XSKIN_ERR_NO_WINDOWSIZE_WIDTH, L"WindowSize", L"", size->GetLine(),
                     size->GetColumn());
            return 0;
        }
        if (!size->GetAttribute(L"Height", h)) {
            SetError(XSKIN_ERR_NO_WINDOWSIZE_HEIGHT, L"WindowSize", L"", size->GetLine(),
                     size->GetColumn());
            return 0;
        }
        width = XSkinParseInt(w);
        height = XSkinParseInt(h);
        SetWindowPos(m_host, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (const XXmlNode* style = head->FindChild(L"Style")) {
        const int line = style->GetLine(), column = style->GetColumn();
        static const wchar_t* const kStyles[] = {L"control", L"window", L"hide"};
        static const wchar_t* const kPositions[] = {L"bottom", L"top", L"left", L"right"};
        if (style->GetAttribute(L"TooltipStyle", value)) {
            m_tooltipSettings.style = FindKeyword(value, kStyles);
            if (m_tooltipSettings.style < 0) {
                SetError(XSKIN_ERR_TOOLTIPSTYLE, L"TooltipStyle", value, line, column);
                return 0;
            }
        }
        if (style->GetAttribute(L"TooltipPosition", value)) {
            m_tooltipSettings.position = FindKeyword(value, kPositions);
            if (m_tooltipSettings.position < 0) {
                SetError(XSKIN_ERR_TOOLTIPPOSITION, L"TooltipPosition", value, line, column);
                return 0;
            }
        }
        if (style->GetAttribute(L"TooltipColor", value))
            m_tooltipSettings.color = XSkinParseColor(value);
        if (style->GetAttribute(L"TooltipTextColor", value))
            m_tooltipSettings.textColor = XSkinParseColor(value);
        if (style->GetAttribute(L"TooltipShowDelay", value))
            m_tooltipSettings.showDelay = static_cast<int>(wcstol(value, nullptr, 10));
        if (style->GetAttribute(L"Debug", value))
            m_debugSkin = XSkinParseBool(value);
    }
    if (const XXmlNode* font = head->FindChild(L"DefaultFont")) {
        if (font->GetAttribute(L"FontFace", value)) {
            int fontHeight = 0;
            if (value == L"DefaultGUIFont") {
                m_defaultFont.face = GetGuiFontName(&fontHeight);
                m_defaultFont.size = MulDiv(fontHeight, 96, XSkinScreenDpi());
            } else if (value == L"SystemIconFont") {
                m_defaultFont.face = GetIconTitleFontName(&fontHeight);
                m_defaultFont.size = MulDiv(fontHeight, 96, XSkinScreenDpi());
            } else {
                m_defaultFont.face = value;
                m_defaultFont.size = 10;
            }
        }
        if (font->GetAttribute(L"FontSize", value))
            m_defaultFont.size = static_cast<int>(wcstol(value, nullptr, 10));
        if (font->GetAttribute(L"FontColor", value))
            m_defaultFont.color = XSkinParseColor(value);
        if (font->GetAttribute(L"FontWeight", value))
            m_defaultFont.bold = value == L"bold" ? 1 : 0;
    }
    return 1;
}

int XSkinRoot::LoadAlignInfo(const XXmlNode* element, XAlignInfo& align)
{
    align.Init();
    CStringW value;
    const bool hasAlign = element->GetAttribute(L"Align", value);
    for (const auto& a : kAlignTypes) {
        if (hasAlign && value == a.name)
            align.type = a.type;
    }
    if (align.type == 0) {
        SetError(XSKIN_ERR_NO_ALIGN, m_skinFileName, hasAlign ? value.GetString() : L"",
                 element->GetLine(), element->GetColumn());
        return 0;
    }
    if (element->GetAttribute(L"Width", value))
        ParseSize(value, align.width, align.widthPercent, align.widthFitText);
    if (element->GetAttribute(L"Height", value))
        ParseSize(value, align.height, align.heightPercent, align.heightFitText);
    if (element->GetAttribute(L"MinWidth", value))
        align.minWidth = XSkinParseInt(value);
    if (element->GetAttribute(L"MinHeight", value))
        align.minHeight = XSkinParseInt(value);
    if (element->GetAttribute(L"MaxWidth", value))
        align.maxWidth = XSkinParseInt(value);
    if (element->GetAttribute(L"MaxHeight", value))
        align.maxHeight = XSkinParseInt(value);
    if (element->GetAttribute(L"Left", value))
        align.left = XSkinParseInt(value);
    if (element->GetAttribute(L"Top", value))
        align.top = XSkinParseInt(value);
    if (element->GetAttribute(L"Position", value)) {
        int left = align.left, top = align.top, width = align.width, height = align.height;
        XSkinParseRect(value, left, top, width, height);
        align.left = left;
        align.top = top;
        align.width = width;
        align.height = height;
    }
    if (element->GetAttribute(L"Show", value))
        align.show = XSkinParseBool(value);
    struct Edge
    {
        const wchar_t* name;
        RECT* rect;
    } edges[] = {{L"Margin", &align.margin},
                 {L"Padding", &align.padding},
                 {L"TextPadding", &align.textPadding},
                 {L"TextMargin", &align.textMargin}};
    for (const Edge& e : edges) {
        if (element->GetAttribute(e.name, value)) {
            int top = e.rect->top, right = e.rect->right, bottom = e.rect->bottom,
                left = e.rect->left;
            XSkinParseRect(value, top, right, bottom, left);
            *e.rect = RECT{left, top, right, bottom};
        }
    }
    if (element->GetAttribute(L"HideWhenSmall", value))
        align.hideWhenSmall = XSkinParseBool(value);
    return 1;
}

XSkinControl* XSkinRoot::CreateControl(XSkinControl* parent, XAlignInfo& align,
                                       const XXmlNode* element)
{
    const CStringW name = element->GetName();
    XSkinControl* control = nullptr;
    for (const auto& builtIn : kBuiltInClasses) {
        if (name == builtIn.name)
            control = builtIn.create();
    }
    if (!control) {
        XSkinControlClass entry;
        if (!FindControlClass(element, name, entry))
            return nullptr;
        control = entry.creator(entry.param);
        if (!control)
            return nullptr;
    }
    control->m_parent = parent;
    control->m_root = this;
    if (!control->LoadFromXml(element, &align)) {
        delete control;
        return nullptr;
    }
    return control;
}

int XSkinRoot::BuildControls(XAlignNode* parentNode, XSkinControl* parent,
                             const XXmlNode* element)
{
    for (int i = 0; i < element->GetChildCount(); i++) {
        const XXmlNode* node = element->GetChild(i);
        if (node->GetType() != XXML_NODE_ELEMENT) {
            SetError(XSKIN_ERR_TEXT_ELEMENT, m_skinFileName, L"", node->GetLine(),
                     node->GetColumn());
            return 0;
        }
        if (node->GetRawName() == L"Data") {
            parent->OnDataElement(node);
            continue;
        }
        XAlignInfo align;
        if (!LoadAlignInfo(node, align))
            return 0;
        XSkinControl* control = CreateControl(parent, align, node);
        if (!control)
            return 0;
        for (int* value : {&align.width, &align.height, &align.left, &align.top}) {
            if (*value == -1)
                *value = 0;
        }
        control->AddRef();
        XAlignNode* child = XAlignNode::AddChild(control, parentNode, align);
        control->m_alignNode = child;
        parent->m_children.AddTail(control);
        parent->OnChildAdded(control);
        if (!BuildControls(child, control, node))
            return 0;
    }
    return 1;
}
