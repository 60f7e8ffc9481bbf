// DIALOG statements and their controls (layout in win/resource.h).
#include "rc.h"

#include <strings.h>

namespace rc {

namespace {

constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t DS_SETFONT = 0x0040;

constexpr uint8_t NAME_NONE = 0;
constexpr uint8_t NAME_NUMBER = 1;
constexpr uint8_t NAME_STRING = 2;

constexpr uint32_t CLASS_BUTTON = 0x80;
constexpr uint32_t CLASS_EDIT = 0x81;
constexpr uint32_t CLASS_STATIC = 0x82;
constexpr uint32_t CLASS_LISTBOX = 0x83;
constexpr uint32_t CLASS_SCROLLBAR = 0x84;
constexpr uint32_t CLASS_COMBOBOX = 0x85;

constexpr size_t MAX_ITEMS = 255;

// The short control statements: class, default style (documented by the
// Windows resource compiler) and whether a text comes first.
struct ShortForm {
    const char *keyword;
    uint32_t cls;
    uint32_t style;
    bool hasText;
};

const ShortForm SHORT_FORMS[] = {
    {"LTEXT", CLASS_STATIC, 0x0000 /*SS_LEFT*/ | WS_GROUP, true},
    {"RTEXT", CLASS_STATIC, 0x0002 /*SS_RIGHT*/ | WS_GROUP, true},
    {"CTEXT", CLASS_STATIC, 0x0001 /*SS_CENTER*/ | WS_GROUP, true},
    {"PUSHBUTTON", CLASS_BUTTON, 0x0000 /*BS_PUSHBUTTON*/ | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", CLASS_BUTTON, 0x0001 /*BS_DEFPUSHBUTTON*/ | WS_TABSTOP, true},
    {"CHECKBOX", CLASS_BUTTON, 0x0002 /*BS_CHECKBOX*/ | WS_TABSTOP, true},
    {"AUTOCHECKBOX", CLASS_BUTTON, 0x0003 /*BS_AUTOCHECKBOX*/ | WS_TABSTOP, true},
    {"RADIOBUTTON", CLASS_BUTTON, 0x0004 /*BS_RADIOBUTTON*/ | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", CLASS_BUTTON, 0x0009 /*BS_AUTORADIOBUTTON*/ | WS_TABSTOP, true},
    {"STATE3", CLASS_BUTTON, 0x0005 /*BS_3STATE*/ | WS_TABSTOP, true},
    {"AUTO3STATE", CLASS_BUTTON, 0x0006 /*BS_AUTO3STATE*/ | WS_TABSTOP, true},
    {"GROUPBOX", CLASS_BUTTON, 0x0007 /*BS_GROUPBOX*/, true},
    {"EDITTEXT", CLASS_EDIT, 0x0000 /*ES_LEFT*/ | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", CLASS_LISTBOX, 0x0001 /*LBS_NOTIFY*/ | WS_BORDER, false},
    {"COMBOBOX", CLASS_COMBOBOX, 0x0001 /*CBS_SIMPLE*/ | WS_TABSTOP, false},
    {"SCROLLBAR", CLASS_SCROLLBAR, 0x0000 /*SBS_HORZ*/, false},
};

struct Item {
    uint32_t style = WS_CHILD | WS_VISIBLE;
    uint32_t exStyle = 0;
    int64_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    bool classIsNumber = true;
    uint32_t classNumber = 0;
    std::string className;
    bool textIsNumber = false;
    uint32_t textNumber = 0;
    std::string text;
};

bool word_is(const Token &t, const char *word) { return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), word) == 0; }

void put_short(std::vector<uint8_t> &v, int64_t n, const Token &at, const char *what)
{
    if (n < INT16_MIN || n > INT16_MAX)
        fail(at.file, at.line, std::string(what) + " " + std::to_string(n) + " does not fit 16 bits");
    put_word(v, uint32_t(n) & 0xFFFF);
}

void put_text(std::vector<uint8_t> &v, const std::string &s, const Token &at)
{
    if (s.find('\0') != std::string::npos)
        fail(at.file, at.line, "a dialog text cannot hold a zero byte");
    put_string(v, s);
}

uint32_t control_id(Parser &p)
{
    Token at = p.where();
    int64_t id = p.expr();
    if (id < INT16_MIN || id > 0xFFFF)
        fail(at.file, at.line, "control id " + std::to_string(id) + " does not fit 16 bits");
    return uint32_t(id) & 0xFFFF;
}

// A control's text: a string, or a number (an icon's resource).
void control_text(Parser &p, Item &it)
{
    Token t = p.where();
    if (t.kind == Tok::String) {
        it.text = p.string();
        return;
    }
    if (t.kind == Tok::Ident) {
        int64_t v;
        if (!constant_value(t.text, v)) {
            // A bare name: a resource named by a string (ICON controls).
            p.lexer().next();
            it.text = t.text;
            for (char &c : it.text)
                c = char(toupper((unsigned char)c));
            return;
        }
    }
    int64_t v = p.expr();
    if (v < 0 || v > 0xFFFF)
        fail(t.file, t.line, "resource number " + std::to_string(v) + " is not between 0 and 65535");
    it.textIsNumber = true;
    it.textNumber = uint32_t(v);
}

void rect(Parser &p, Item &it)
{
    it.x = p.expr();
    p.expect(",");
    it.y = p.expr();
    p.expect(",");
    it.cx = p.expr();
    p.expect(",");
    it.cy = p.expr();
}

void set_class(Item &it, const std::string &name)
{
    static const char *const names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (uint32_t i = 0; i < 6; i++)
        if (strcasecmp(name.c_str(), names[i]) == 0) {
            it.classIsNumber = true;
            it.classNumber = CLASS_BUTTON + i;
            return;
        }
    it.classIsNumber = false;
    it.className = name;
}

// CONTROL text, id, class, style, x, y, cx, cy [, exstyle]
Item generic_control(Parser &p)
{
    Item it;
    control_text(p, it);
    p.expect(",");
    it.id = control_id(p);
    p.expect(",");
    Token cls = p.lexer().next();
    if (cls.kind != Tok::String && cls.kind != Tok::Ident)
        fail(cls.file, cls.line, "expected a control class");
    set_class(it, cls.text);
    p.expect(",");
    it.style = p.styleExpr(it.style);
    p.expect(",");
    rect(p, it);
    if (p.accept(","))
        it.exStyle = uint32_t(p.expr());
    return it;
}

Item short_control(Parser &p, const ShortForm &f)
{
    Item it;
    it.classNumber = f.cls;
    it.style |= f.style;
    if (f.hasText) {
        control_text(p, it);
        p.expect(",");
    }
    it.id = control_id(p);
    p.expect(",");
    rect(p, it);
    if (p.accept(",")) {
        // A combo box's kind is a field, not a flag: CBS_DROPDOWN given takes
        // the place of the default CBS_SIMPLE (or'ed, they would make
        // CBS_DROPDOWNLIST).
        const uint32_t kind = f.cls == CLASS_COMBOBOX ? 0x0003 : 0;
        it.style = p.styleExpr(it.style & ~kind);
        if (kind && !(it.style & kind))
            it.style |= f.style & kind;
        if (p.accept(","))
            it.exStyle = uint32_t(p.expr());
    }
    return it;
}

// ICON name, id, x, y [, cx, cy [, style [, exstyle]]]
Item icon_control(Parser &p)
{
    Item it;
    it.classNumber = CLASS_STATIC;
    it.style |= 0x0003; // SS_ICON
    control_text(p, it);
    p.expect(",");
    it.id = control_id(p);
    p.expect(",");
    it.x = p.expr();
    p.expect(",");
    it.y = p.expr();
    if (p.accept(",")) {
        it.cx = p.expr();
        p.expect(",");
        it.cy = p.expr();
        if (p.accept(",")) {
            it.style = p.styleExpr(it.style);
            if (p.accept(","))
                it.exStyle = uint32_t(p.expr());
        }
    }
    return it;
}

void write_item(std::vector<uint8_t> &out, const Item &it, const Token &at)
{
    put_dword(out, it.style);
    put_dword(out, it.exStyle);
    put_short(out, it.x, at, "x");
    put_short(out, it.y, at, "y");
    put_short(out, it.cx, at, "width");
    put_short(out, it.cy, at, "height");
    put_word(out, it.id);
    if (it.classIsNumber) {
        out.push_back(NAME_NUMBER);
        put_word(out, it.classNumber);
    } else {
        out.push_back(NAME_STRING);
        put_text(out, it.className, at);
    }
    if (it.textIsNumber) {
        out.push_back(NAME_NUMBER);
        put_word(out, it.textNumber);
    } else {
        out.push_back(NAME_STRING);
        put_text(out, it.text, at);
    }
    put_word(out, 0); // no creation data
}

void put_name(std::vector<uint8_t> &out, bool present, const Name &n, const Token &at)
{
    if (!present) {
        out.push_back(NAME_NONE);
    } else if (n.isString) {
        out.push_back(NAME_STRING);
        put_text(out, n.text, at);
    } else {
        out.push_back(NAME_NUMBER);
        put_word(out, n.number);
    }
}

} // namespace

void Parser::dialog(Resource &r, bool ex)
{
    skipMemoryOptions();
    Token at = lex_.peek();
    int64_t x = expr();
    expect(",");
    int64_t y = expr();
    expect(",");
    int64_t cx = expr();
    expect(",");
    int64_t cy = expr();
    if (ex && accept(","))
        expr(); // help id: no help here

    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    uint32_t exStyle = 0;
    std::string caption, face;
    bool hasCaption = false;
    int64_t pointSize = 0;
    bool hasMenu = false, hasClass = false;
    Name menuName, className;
    for (;;) {
        Token t = lex_.peek();
        if (acceptWord("STYLE")) {
            style = styleExpr(0);
        } else if (acceptWord("EXSTYLE")) {
            exStyle = uint32_t(expr());
        } else if (acceptWord("CAPTION")) {
            caption = string();
            hasCaption = true;
        } else if (acceptWord("FONT")) {
            pointSize = expr();
            if (pointSize <= 0 || pointSize > 0xFFFF)
                fail(t.file, t.line, "font size " + std::to_string(pointSize) + " is out of range");
            expect(",");
            face = string();
            // DIALOGEX adds weight, italic and character set; they are not kept.
            while (accept(","))
                expr();
        } else if (acceptWord("MENU")) {
            menuName = name(lex_.next());
            hasMenu = true;
        } else if (acceptWord("CLASS")) {
            // A window class name keeps its spelling (classes compare case-blind anyway).
            Token c = lex_.peek();
            if (c.kind == Tok::String || c.kind == Tok::Ident) {
                lex_.next();
                className.isString = true;
                className.text = c.text;
            } else {
                className = name(lex_.next());
            }
            hasClass = true;
        } else if (acceptWord("CHARACTERISTICS") || acceptWord("VERSION")) {
            expr();
        } else if (acceptWord("LANGUAGE")) {
            expr();
            expect(",");
            expr();
        } else {
            break;
        }
    }
    if (hasCaption)
        style |= WS_CAPTION;
    if (pointSize)
        style |= DS_SETFONT;

    std::vector<uint8_t> items;
    size_t count = 0;
    blockBegin();
    while (!atBlockEnd()) {
        Token t = lex_.next();
        Item it;
        const ShortForm *form = nullptr;
        for (const ShortForm &f : SHORT_FORMS)
            if (word_is(t, f.keyword))
                form = &f;
        if (word_is(t, "CONTROL"))
            it = generic_control(*this);
        else if (word_is(t, "ICON"))
            it = icon_control(*this);
        else if (form)
            it = short_control(*this, *form);
        else
            fail(t.file, t.line, "unknown control statement \"" + t.text + "\"");
        if (++count > MAX_ITEMS)
            fail(t.file, t.line, "a dialog holds at most 255 controls");
        write_item(items, it, t);
    }

    put_dword(r.data, style);
    put_dword(r.data, exStyle);
    put_short(r.data, x, at, "x");
    put_short(r.data, y, at, "y");
    put_short(r.data, cx, at, "width");
    put_short(r.data, cy, at, "height");
    put_word(r.data, uint32_t(count));
    put_name(r.data, hasMenu, menuName, at);
    put_name(r.data, hasClass, className, at);
    put_text(r.data, caption, at);
    put_word(r.data, uint32_t(pointSize));
    put_text(r.data, face, at);
    r.data.insert(r.data.end(), items.begin(), items.end());
}

} // namespace rc
