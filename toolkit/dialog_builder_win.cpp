/*
 * Turns layout XML into a tree of controls. Create with a file name loads the document into Impl
 * and passes on to the other Create, which can be called again to build further copies from the
 * kept document. That one gives window attributes and fonts to the manager, and BuildNode creates
 * the controls recursively, going through BuildInclude where another layout is inserted. Failures
 * return null, with a text in error_ where one is known.
 */
#include "toolkit/dialog_builder.h"

#include <pugixml.hpp>
#include <shlwapi.h>

#include "toolkit/containers.h"
#include "toolkit/controls.h"
#include "toolkit/core/attributes.h"
#include "toolkit/input_controls.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/paint_manager.h"
#include "toolkit/webkit.h"

namespace toolkit {

namespace {

std::wstring Widen(const char* s) {
    if (!s || !*s) return {};
    // The length -1 makes the count include the terminator: "a" gives n = 2 and a string of length
    // 1. A failed conversion gives 0 and so an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
    return out;
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    // The slash is kept so that a file name can be appended directly; a path without a slash gives
    // an empty folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool IsAbsolute(const std::wstring& path) {
    // A leading slash or a colon anywhere counts as absolute, and such a path is not joined to a
    // base folder.
    return path.find(L':') != std::wstring::npos || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

}  // namespace

// The state that lets a layout be built repeatedly. It is replaced as a whole on each load by file
// name.
struct CDialogBuilder::Impl {
    pugi::xml_document doc;
    std::wstring folder;   // folder of the loaded file, trailing backslash
    bool loaded = false;

    bool Load(const std::wstring& fullPath, std::wstring& error) {
        std::string bytes;
        if (!CPaintManagerUI::ReadSkinFile(fullPath, bytes)) {
            error = L"cannot read " + fullPath;
            return false;
        }
        // load_buffer makes its own copy, so the document stays usable after bytes is gone.
        pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
        if (!r) {
            error = L"cannot parse " + fullPath + L": " + Widen(r.description()) + L" at offset " +
                    std::to_wstring(r.offset);
            return false;
        }
        // Set only after a successful parse, so loaded implies that both doc and folder are
        // usable.
        folder = FolderOf(fullPath);
        loaded = true;
        return true;
    }
};

CDialogBuilder::CDialogBuilder() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
CDialogBuilder::~CDialogBuilder() = default;

bool CDialogBuilder::IsLoaded() const { return impl_->loaded; }

CControlUI* CDialogBuilder::CreateControlOfClass(const std::wstring& c) {
    if (c == L"Control") return new CControlUI();
    if (c == L"Container") return new CContainerUI();
    if (c == L"VerticalLayout") return new CVerticalLayoutUI();
    if (c == L"HorizontalLayout") return new CHorizontalLayoutUI();
    if (c == L"TabLayout") return new CTabLayoutUI();
    if (c == L"AnimationTabLayout") return new CAnimationTabLayoutUI();
    if (c == L"Label") return new CLabelUI();
    if (c == L"Text") return new CTextUI();
    if (c == L"Button") return new CButtonUI();
    if (c == L"Option") return new COptionUI();
    if (c == L"CheckBox") return new CCheckBoxUI();
    if (c == L"Edit") return new CEditUI();
    if (c == L"RichEdit") return new CRichEditUI();
    if (c == L"HotKey") return new CHotKeyUI();
    if (c == L"Combo") return new CComboUI();
    if (c == L"List") return new CListUI();
    if (c == L"ListHeader") return new CListHeaderUI();
    if (c == L"ListHeaderItem") return new CListHeaderItemUI();
    if (c == L"ListContainerElement") return new CListContainerElementUI();
    if (c == L"ListLabelElement") return new CListLabelElementUI();
    if (c == L"ScrollBar") return new CScrollBarUI();
    if (c == L"WkeWebkit") return new CWkeWebkitUI();
    // Names are matched exactly, including case. What is not found above is left to the menu
    // classes, whose result decides whether the name is known.
    return CreateMenuControlOfClass(c.c_str());
}

namespace {

// What the recursion carries along. An include works on a copy with its own folder and depth,
// while error still points to the same builder's text.
struct BuildContext {
    IDialogBuilderCallback* callback;
    CPaintManagerUI* manager;
    std::wstring folder;
    int depth;
    std::wstring* error;
};

// Needed ahead of its definition because BuildInclude and BuildNode call each other.
CControlUI* BuildNode(const pugi::xml_node& node, BuildContext& ctx);

// <Include source="file.xml"/>: the root control of another layout.
CControlUI* BuildInclude(const pugi::xml_node& node, BuildContext& ctx) {
    std::wstring source = Widen(node.attribute("source").value());
    // The main layout has depth 0 and each include adds 1, so nine nested includes are possible.
    // The limit ends the recursion when a layout includes itself.
    if (source.empty() || ctx.depth > 8) return nullptr;
    std::wstring full = IsAbsolute(source) ? source : ctx.folder + source;
    std::string bytes;
    pugi::xml_document doc;
    if (!CPaintManagerUI::ReadSkinFile(full, bytes) || !doc.load_buffer(bytes.data(), bytes.size())) {
        *ctx.error = L"cannot load included layout " + full;
        return nullptr;
    }
    BuildContext inner = ctx;
    // Relative includes inside the inserted file are resolved against that file's folder, not the
    // outer one.
    inner.folder = FolderOf(full);
    inner.depth = ctx.depth + 1;
    pugi::xml_node root = doc.first_child();
    if (std::string(root.name()) == "Window") {
        // Of an included Window only the first element other than Font is built. Its window
        // attributes and fonts are not applied; those come from the main layout.
        for (auto child : root.children()) {
            if (std::string(child.name()) == "Font") continue;
            if (child.type() == pugi::node_element) return BuildNode(child, inner);
        }
        return nullptr;
    }
    return BuildNode(root, inner);
}

CControlUI* BuildNode(const pugi::xml_node& node, BuildContext& ctx) {
    std::wstring cls = Widen(node.name());
    if (cls == L"Include") return BuildInclude(node, ctx);
    CControlUI* control = nullptr;
    // The callback is asked first, so it can replace a built-in class as well as add new ones;
    // null from it means the built-in table decides.
    if (ctx.callback) control = ctx.callback->CreateControl(cls.c_str());
    if (!control) control = CDialogBuilder::CreateControlOfClass(cls);
    if (!control) {
        OutputDebugStringW((L"skin: unknown control class " + cls + L"\n").c_str());
        return nullptr;
    }
    // Attributes are set before the children are built and added, so a control receives its
    // children already configured.
    for (auto attr : node.attributes()) control->SetAttribute(Widen(attr.name()), Widen(attr.value()));
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        CControlUI* sub = BuildNode(child, ctx);
        // A child that could not be built is left out and its siblings are still built. A failed
        // include leaves its text in the error, so a tree can be returned along with one.
        if (!sub) continue;
        if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
            container->Add(sub);
        } else if (auto* combo = static_cast<CComboUI*>(control->GetInterface(L"Combo"))) {
            combo->Add(sub);
        } else {
            // A parent that is neither container nor combo cannot take the child, which nobody
            // else would own, so it is deleted here.
            delete sub;
        }
    }
    return control;
}

}  // namespace

CControlUI* CDialogBuilder::Create(const std::wstring& xmlFile, const wchar_t*, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    std::wstring base = manager && !manager->GetLayoutFolder().empty() ? manager->GetLayoutFolder()
                                                                        : CPaintManagerUI::GetSkinPath();
    std::wstring full = IsAbsolute(xmlFile) ? xmlFile : base + xmlFile;
    error_.clear();
    // Discards the previous document before loading. If the load fails, IsLoaded is false and no
    // copies of the earlier layout can be built.
    impl_ = std::make_unique<Impl>();
    ++parseCount_;
    if (!impl_->Load(full, error_)) {
        OutputDebugStringW((L"skin: " + error_ + L"\n").c_str());
        return nullptr;
    }
    // Only an empty folder is filled in: the first layout loaded for a manager sets the base for
    // later relative names, and layouts from other folders do not move it.
    if (manager && manager->GetLayoutFolder().empty()) manager->SetLayoutFolder(impl_->folder);
    return Create(callback, manager, parent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI*) {
    if (!impl_->loaded) return nullptr;
    pugi::xml_node root = impl_->doc.document_element();
    // Starts at depth 0 in the folder of the loaded file, with errors going to this builder.
    BuildContext ctx{callback, manager, impl_->folder, 0, &error_};
    if (std::string(root.name()) == "Window") {
        if (manager) {
            // Runs before any control is built, and again for each copy made with a manager.
            for (auto attr : root.attributes()) manager->SetWindowAttribute(Widen(attr.name()), Widen(attr.value()));
        }
        CControlUI* result = nullptr;
        for (auto child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string name = child.name();
            if (name == "Font") {
                // Fonts are added in document order along with building, so a Font placed after
                // the root control is not yet registered while that control's attributes are set.
                // A missing id is passed as -1 and a missing size as 12.
                if (manager) {
                    manager->AddFont(child.attribute("id").as_int(-1), Widen(child.attribute("name").as_string("微软雅黑")),
                                     child.attribute("size").as_int(12), child.attribute("bold").as_bool(),
                                     child.attribute("underline").as_bool(), child.attribute("italic").as_bool(),
                                     child.attribute("default").as_bool());
                }
                continue;
            }
            // The first element that yields a control becomes the root. Later ones are not built,
            // though the loop goes on so that Font elements after it are still added.
            if (!result) result = BuildNode(child, ctx);
        }
        // The general text is used only if nothing more exact, such as the path of a failed
        // include, is there already.
        if (!result && error_.empty()) error_ = L"layout has no control";
        return result;
    }
    // A root other than Window is itself the control, so no window attributes or fonts are
    // applied.
    CControlUI* result = BuildNode(root, ctx);
    if (!result && error_.empty()) error_ = L"layout has no known control";
    return result;
}

}  // namespace toolkit
