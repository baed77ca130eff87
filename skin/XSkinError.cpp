#include "skin/XSkinError.h"

namespace {

struct CodeText
{
    int code;
    const wchar_t* text;
};

// The XML reader's codes.
const CodeText kXmlTexts[] = {
    {0, L"\uC5D0\uB7EC \uC5C6\uC74C"}, // 에러 없음
    {1, L"\uC77C\uBC18 \uC624\uB958"}, // 일반 오류
    {2, L"\uD30C\uC77C \uC5F4\uAE30 \uC2E4\uD328"}, // 파일 열기 실패
    {3, L"\uBA54\uBAA8\uB9AC \uBD80\uC871"}, // 메모리 부족
    {4, L"\uD30C\uC77C \uC77D\uAE30 \uC2E4\uD328"}, // 파일 읽기 실패
    {5, L"\uC9C0\uC6D0\uD558\uC9C0 \uC54A\uB294 \uCF54\uB4DC\uD398\uC774\uC9C0"}, // 지원하지 않는 코드페이지
    {256, L"\uD0DC\uADF8\uAC00 \uC81C\uB300\uB85C \uB2EB\uD788\uC9C0 \uC54A\uC74C"}, // 태그가 제대로 닫히지 않음
    {257, L"\uD0DC\uADF8\uAC00 \uC81C\uB300\uB85C \uB2EB\uD788\uC9C0 \uC54A\uC74C(?> \uD544\uC694)"}, // 태그가 제대로 닫히지 않음(?> 필요)
    {258, L"EOF \uCC98\uB9AC\uAC00 \uC81C\uB300\uB85C \uC548\uB428"}, // EOF 처리가 제대로 안됨
    {259, L"\uC885\uB8CC \uD0DC\uADF8\uAC00 \uB098\uC624\uC9C0 \uC54A\uC74C"}, // 종료 태그가 나오지 않음
    {260, L"\uC798\uBABB\uB41C \uD1A0\uD070\uC774 \uB098\uC634"}, // 잘못된 토큰이 나옴
    {261, L"\uC774\uD004(=) \uD1A0\uD070\uC774 \uD544\uC694\uD568"}, // 이퀄(=) 토큰이 필요함
    {262, L"\uC18D\uC131\uAC12\uC774 \uD544\uC694\uD568"}, // 속성값이 필요함
    {263, L"\uC911\uBCF5\uB41C \uC18D\uC131\uAC12"}, // 중복된 속성값
    {264, L"\uB8E8\uD2B8 \uD0DC\uADF8 \uB2E4\uC74C\uC5D0 \uBD88\uD544\uC694\uD55C \uD1A0\uD070\uC774 \uC788\uC74C"}, // 루트 태그 다음에 불필요한 토큰이 있음
    {265, L"\uC2DC\uC791\uACFC \uC885\uB8CC\uD0DC\uADF8\uAC00 \uB2E4\uB984"}, // 시작과 종료태그가 다름
    {266, L"\uB8E8\uD2B8\uC5D0 \uC815\uC0C1\uC801\uC778 \uD0DC\uADF8\uAC00 \uC544\uB2CC \uD1A0\uD070\uC774 \uC788\uC74C"}, // 루트에 정상적인 태그가 아닌 토큰이 있음
    {267, L"</ \uB2E4\uC74C\uC5D0\uB294 \uD0DC\uADF8 \uC774\uB984\uC774 \uC640\uC57C\uD568"}, // </ 다음에는 태그 이름이 와야함
    {268, L"\uC18D\uC131\uAC12 \uB2E4\uC74C\uC5D0\uB294 \uACF5\uBC31\uC774 \uD544\uC694\uD568"}, // 속성값 다음에는 공백이 필요함
    {269, L"\uC8FC\uC11D \uBE14\uB7ED\uC774 \uB2EB\uD788\uC9C0 \uC54A\uC74C"}, // 주석 블럭이 닫히지 않음
    {513, L"\uC54C\uC218 \uC5C6\uB294 \uD1A0\uD070"}, // 알수 없는 토큰
    {514, L"\uD1A0\uD070 \uD30C\uC2F1 \uC2E4\uD328"}, // 토큰 파싱 실패
};

// The skin codes (2 is formatted with the XML text).
const CodeText kSkinTexts[] = {
    {XSKIN_ERR_NONE, L"\uC5D0\uB7EC \uC5C6\uC74C"}, // 에러 없음
    {XSKIN_ERR_OPEN_FILE, L"\uD30C\uC77C \uC5F4\uAE30 \uC2E4\uD328"}, // 파일 열기 실패
    {XSKIN_ERR_XML_PARSE, L"XML \uD30C\uC2F1 \uC5D0\uB7EC(%s, line:%d col:%d)"}, // XML 파싱 에러(%s, line:%d col:%d)
    {XSKIN_ERR_ROOT_TAG, L"\uC798\uBABB\uB41C \uB8E8\uD2B8 \uD0DC\uADF8 - \uCD5C\uC0C1\uC704 \uD0DC\uADF8\uB294 <XSkin> \uC774\uC5B4\uC57C \uD569\uB2C8\uB2E4."}, // 잘못된 루트 태그 - 최상위 태그는 <XSkin> 이어야 합니다.
    {XSKIN_ERR_NO_HEAD, L"<Head>\uD0DC\uADF8\uB97C \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // <Head>태그를 찾을 수 없습니다.
    {XSKIN_ERR_NO_BODY, L"<Body>\uD0DC\uADF8\uB97C \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // <Body>태그를 찾을 수 없습니다.
    {XSKIN_ERR_TEXT_ELEMENT, L"'\uD0DC\uADF8\uAC00 \uC788\uC5B4\uC57C \uD560 \uACF3\uC5D0 \uD0DC\uADF8\uAC00 \uC544\uB2CC \uC77C\uBC18 \uD14D\uC2A4\uD2B8 \uC5D8\uB9AC\uBA3C\uD2B8\uAC00 \uC788\uC2B5\uB2C8\uB2E4."}, // '태그가 있어야 할 곳에 태그가 아닌 일반 텍스트 엘리먼트가 있습니다.
    {XSKIN_ERR_NO_ALIGN, L"Align \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. \uBAA8\uB4E0 \uCEE8\uD2B8\uB864\uC740 \uD56D\uC0C1 Align \uC18D\uC131\uC774 \uC874\uC7AC\uD574\uC57C \uD569\uB2C8\uB2E4."}, // Align 속성이 없습니다. 모든 컨트롤은 항상 Align 속성이 존재해야 합니다.
    {XSKIN_ERR_NO_WINDOWHANDLE, L"WindowHandle \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. \uBAA8\uB4E0 <Window> \uD0DC\uADF8\uB294 WindowHandle \uC18D\uC131\uC744 \uC9C0\uC815\uD574\uC57C \uD569\uB2C8\uB2E4."}, // WindowHandle 속성이 없습니다. 모든 <Window> 태그는 WindowHandle 속성을 지정해야 합니다.
    {XSKIN_ERR_WRONG_TAG, L"\uC798\uBABB\uB41C \uD0DC\uADF8\uC785\uB2C8\uB2E4."}, // 잘못된 태그입니다.
    {XSKIN_ERR_NO_THUMBIMAGE, L"ThumbImage \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. Slider \uCEE8\uD2B8\uB864\uC740 ThumbImage \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // ThumbImage 속성이 없습니다. Slider 컨트롤은 ThumbImage 속성이 있어야만 합니다.
    {XSKIN_ERR_NO_THUMBIMAGE_LEFTRIGHT, L"ThumbImageLeft \uD639\uC740 ThumbImageRight \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. SelectionSlider \uCEE8\uD2B8\uB864\uC740 \uC774 \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // ThumbImageLeft 혹은 ThumbImageRight 속성이 없습니다. SelectionSlider 컨트롤은 이 속성이 있어야만 합니다.
    {XSKIN_ERR_NO_WINDOWSIZE_WIDTH, L"Width \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. WindowSize \uD0DC\uADF8\uC5D0\uB294 Width \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // Width 속성이 없습니다. WindowSize 태그에는 Width 속성이 있어야만 합니다.
    {XSKIN_ERR_NO_WINDOWSIZE_HEIGHT, L"Height \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. WindowSize \uD0DC\uADF8\uC5D0\uB294 Height \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // Height 속성이 없습니다. WindowSize 태그에는 Height 속성이 있어야만 합니다.
    {XSKIN_ERR_TOOLTIPSTYLE, L"TooltipStyle \uC18D\uC131\uC758 \uC18D\uC131\uAC12\uC774 \uBC14\uB974\uC9C0 \uC54A\uC2B5\uB2C8\uB2E4."}, // TooltipStyle 속성의 속성값이 바르지 않습니다.
    {XSKIN_ERR_TOOLTIPPOSITION, L"TooltipPosition \uC18D\uC131\uC758 \uC18D\uC131\uAC12\uC774 \uBC14\uB974\uC9C0 \uC54A\uC2B5\uB2C8\uB2E4."}, // TooltipPosition 속성의 속성값이 바르지 않습니다.
    {XSKIN_ERR_NO_IMAGEON, L"ImageOn \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. CheckBox \uD0DC\uADF8\uC5D0\uB294 ImageOn \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // ImageOn 속성이 없습니다. CheckBox 태그에는 ImageOn 속성이 있어야만 합니다.
    {XSKIN_ERR_NO_IMAGEOFF, L"ImageOnff \uC18D\uC131\uC774 \uC5C6\uC2B5\uB2C8\uB2E4. CheckBox \uD0DC\uADF8\uC5D0\uB294 ImageOff \uC18D\uC131\uC774 \uC788\uC5B4\uC57C\uB9CC \uD569\uB2C8\uB2E4."}, // ImageOnff 속성이 없습니다. CheckBox 태그에는 ImageOff 속성이 있어야만 합니다.
    {XSKIN_ERR_CREATE_WINDOW, L"WindowClass \uC18D\uC131\uC73C\uB85C \uC9C0\uC815\uB41C \uC708\uB3C4\uC6B0\uB97C \uC0DD\uC131\uD558\uB294\uB370 \uC2E4\uD328\uD558\uC600\uC2B5\uB2C8\uB2E4."}, // WindowClass 속성으로 지정된 윈도우를 생성하는데 실패하였습니다.
    {XSKIN_ERR_ALIGN_VALUE, L"Align \uC18D\uC131\uC758 \uC18D\uC131\uAC12\uC774 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4."}, // Align 속성의 속성값이 잘못되었습니다.
    {XSKIN_ERR_FILE, L"\uC9C0\uC815\uB41C \uD30C\uC77C\uC744 \uC5F4 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // 지정된 파일을 열 수 없습니다.
    {XSKIN_ERR_ATTRIBUTE_VALUE, L"\uC798\uBABB\uB41C \uC18D\uC131\uAC12\uC785\uB2C8\uB2E4."}, // 잘못된 속성값입니다.
    {XSKIN_ERR_IMAGE_SIZE_3, L"\uC774\uBBF8\uC9C0\uC758 \uD06C\uAE30\uAC00 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4. \uC774 \uC774\uBBF8\uC9C0\uB294 \uAC00\uB85C/\uC138\uB85C \uD06C\uAE30\uAC00 3\uC758 \uBC30\uC218\uC774\uC5B4\uC57C \uD569\uB2C8\uB2E4."}, // 이미지의 크기가 잘못되었습니다. 이 이미지는 가로/세로 크기가 3의 배수이어야 합니다.
    {XSKIN_ERR_IMAGE_SIZE_4, L"\uC774\uBBF8\uC9C0\uC758 \uD06C\uAE30\uAC00 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4. \uC774 \uC774\uBBF8\uC9C0\uB294 \uAC00\uB85C \uD06C\uAE30\uAC00 4\uC758 \uBC30\uC218\uC774\uC5B4\uC57C \uD569\uB2C8\uB2E4."}, // 이미지의 크기가 잘못되었습니다. 이 이미지는 가로 크기가 4의 배수이어야 합니다.
    {XSKIN_ERR_ID_NOT_FOUND, L"ID \uC18D\uC131\uC774 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4. \uC9C0\uC815\uB41C ID \uC18D\uC131\uAC12\uC744 \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // ID 속성이 잘못되었습니다. 지정된 ID 속성값을 찾을 수 없습니다.
    {XSKIN_ERR_COMMAND_NOT_FOUND, L"Command \uC18D\uC131\uC774 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4. \uD574\uB2F9 Command \uAC12\uC744 \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // Command 속성이 잘못되었습니다. 해당 Command 값을 찾을 수 없습니다.
    {XSKIN_ERR_WINDOWHANDLE_NOT_FOUND, L"WindowHandle \uC18D\uC131\uC774 \uC798\uBABB\uB418\uC5C8\uC2B5\uB2C8\uB2E4. \uD574\uB2F9 \uD578\uB4E4\uAC12\uC744 \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4."}, // WindowHandle 속성이 잘못되었습니다. 해당 핸들값을 찾을 수 없습니다.
    {XSKIN_ERR_DUPLICATE_ID, L"\uC911\uBCF5\uB41C ID\uAC12\uC774 \uC9C0\uC815\uB418\uC5C8\uC2B5\uB2C8\uB2E4."}, // 중복된 ID값이 지정되었습니다.
};

} // namespace

CStringW XXmlGetErrorText(int xmlCode)
{
    for (const CodeText& row : kXmlTexts) {
        if (row.code == xmlCode)
            return row.text;
    }
    CStringW text;
    // "unspecified error (0x%x" (the closing parenthesis is missing in the shown text)
    text.Format(L"\uC9C0\uC815\uB418\uC9C0 \uC54A\uC740 \uC5D0\uB7EC(0x%x", xmlCode);
    return text;
}

CStringW XSkinGetErrorText(const XSkinError& error)
{
    for (const CodeText& row : kSkinTexts) {
        if (row.code != error.code)
            continue;
        if (error.code != XSKIN_ERR_XML_PARSE)
            return row.text;
        CStringW text;
        text.Format(row.text, XXmlGetErrorText(error.xmlCode), error.xmlLine, error.xmlColumn);
        return text;
    }
    return L"\uC9C0\uC815\uB418\uC9C0 \uC54A\uC740 \uC5D0\uB7EC\uC785\uB2C8\uB2E4."; // unspecified error
}
