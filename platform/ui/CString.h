#pragma once

// The text type of the dialog layer: an 8-bit string that reads as a C string
// wherever one is wanted (atoi, sscanf, strcmp, a `const char*` parameter).
// Texts cross to and from the Qt widgets as UTF-8.
//
// Like any class, it cannot go through printf's "...": pass `(const char*)s`.

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : text(text != nullptr ? text : "") {}
    CString(std::string text) : text(std::move(text)) {}

    CString& operator=(const char* value)
    {
        text = value != nullptr ? value : "";
        return *this;
    }

    operator const char*() const { return text.c_str(); }
    const std::string& str() const { return text; }
    bool IsEmpty() const { return text.empty(); }

    // Compare texts, never pointers.
    friend bool operator==(const CString& a, const CString& b) { return a.text == b.text; }
    friend bool operator==(const CString& a, const char* b) { return a.text == (b != nullptr ? b : ""); }

private:
    std::string text;
};
