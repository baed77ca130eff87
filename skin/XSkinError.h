// The error record of a skin load and the texts shown for it: the XSKIN_ERR codes, the
// record XSkinError, and the texts of the skin codes and of the XML reader's codes.
// Plain data; user-interface thread.
#pragma once

#include "atl/XAtl.h"

enum XSKIN_ERR
{
    XSKIN_ERR_NONE = 0,
    XSKIN_ERR_OPEN_FILE = 1,   // the source (str1 its path) or the XML file (str1 its name)
    XSKIN_ERR_XML_PARSE = 2,   // the XML reader failed (str1 the file; xml code, line, column)
    XSKIN_ERR_ROOT_TAG = 256,  // the root element is not "XSkin"
    XSKIN_ERR_NO_HEAD = 257,   // no "Head"
    XSKIN_ERR_NO_BODY = 258,   // no "Body"
    XSKIN_ERR_TEXT_ELEMENT = 512, // text where a control element must be
    XSKIN_ERR_NO_ALIGN = 513,     // "Align" missing or unknown (str1 the file, str2 the value)
    XSKIN_ERR_NO_WINDOWHANDLE = 514, // a "Window" without "WindowHandle" or "WindowClass"
    XSKIN_ERR_WRONG_TAG = 515,       // an element name neither built in nor registered
    XSKIN_ERR_NO_THUMBIMAGE = 516,
    XSKIN_ERR_NO_THUMBIMAGE_LEFTRIGHT = 517,
    XSKIN_ERR_NO_WINDOWSIZE_WIDTH = 518,
    XSKIN_ERR_NO_WINDOWSIZE_HEIGHT = 519,
    XSKIN_ERR_TOOLTIPSTYLE = 520,
    XSKIN_ERR_TOOLTIPPOSITION = 521,
    XSKIN_ERR_NO_IMAGEON = 522,
    XSKIN_ERR_NO_IMAGEOFF = 523,
    XSKIN_ERR_CREATE_WINDOW = 524,
    XSKIN_ERR_ALIGN_VALUE = 769,
    XSKIN_ERR_FILE = 770,            // a file named by an attribute cannot be loaded
    XSKIN_ERR_ATTRIBUTE_VALUE = 771, // a value outside its keywords
    XSKIN_ERR_IMAGE_SIZE_3 = 772,    // a frame image whose sides are not multiples of 3
    XSKIN_ERR_IMAGE_SIZE_4 = 773,    // a 4-state strip whose width is not a multiple of 4
    XSKIN_ERR_ID_NOT_FOUND = 774,    // a name the host did not register (str1 attribute, str2 value)
    XSKIN_ERR_COMMAND_NOT_FOUND = 775,
    XSKIN_ERR_WINDOWHANDLE_NOT_FOUND = 776,
    XSKIN_ERR_DUPLICATE_ID = 777, // an "ID" whose number another control holds
};

// The last error of a skin load.
struct XSkinError
{
    XSkinError() { Clear(); }
    void Clear()
    {
        code = XSKIN_ERR_NONE;
        str1.Empty();
        str2.Empty();
        line = column = 0;
        xmlCode = xmlLine = xmlColumn = 0;
    }

    int code;     // XSKIN_ERR
    CStringW str1;
    CStringW str2;
    int line;     // of the element concerned, 0 when none
    int column;
    int xmlCode;  // the XML reader's code, line and column (code 2)
    int xmlLine;
    int xmlColumn;
};

// The text of an XML reader code (XXML_ERR): the texts shown when a skin file cannot be
// parsed; an unknown code gives "지정되지 않은 에러(0x%x" with the code in hex.
CStringW XXmlGetErrorText(int xmlCode);

// The text of the record's code; for code 2 "XML 파싱 에러(%s, line:%d col:%d)" with the
// XML reader's text, line and column.
CStringW XSkinGetErrorText(const XSkinError& error);
