/*
 * Checks identifier parsing, argument preparation for late-bound calls, the folder rule for
 * libraries and the ProgID lookup. The first two work on values in memory; the activation tests
 * use real files in the temporary folder, with the process id in the names so that parallel runs
 * do not collide. No test needs a working control library: the folder test looks at paths alone,
 * and the lookup test asks for a class that nothing serves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/com/Activation.h"
#include "platform/com/Com.h"
#include "platform/com/TypeLib.h"

namespace vornic::com {
namespace {

namespace fs = std::filesystem;

TEST(Guid, TextRoundTripAndRejects) {
    GUID id;
    // Lower case is accepted on input, while GuidToString writes upper case.
    ASSERT_TRUE(GuidFromString("{6b8daf1f-38e1-4287-9ad4-3ed6a36d7431}", &id));
    EXPECT_EQ(GuidToString(id), "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D7431}");
    EXPECT_EQ(id.Data1, 0x6B8DAF1Fu);
    EXPECT_EQ(id.Data4[7], 0x31);
    // In order: empty, no braces, one digit short, a dash one place late with the total length
    // still right, and a last character that is not a hex digit.
    for (const char* bad :
         {"", "6B8DAF1F-38E1-4287-9AD4-3ED6A36D7431", "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D743}",
          "{6B8DAF1F-38E1-4287-9AD43-ED6A36D7431}", "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D743G}"})
        EXPECT_FALSE(GuidFromString(bad, &id)) << bad;
}

// Covers a whole-number argument, a text followed by a 16-bit number, and a property without
// arguments, so the table below can reach each conversion and count check.
const InterfaceDesc kIface{
    "_Test",
    GUID{1, 2, 3, {}},
    false,
    {
        {"Set", 9, DISPATCH_METHOD, VarType::Void, {{"v", VarType::I4, true}}},
        {"Skin",
         10,
         DISPATCH_METHOD,
         VarType::Void,
         {{"path", VarType::Bstr, true}, {"pos", VarType::I2, true}}},
        {"Value", 2, DISPATCH_PROPERTYGET, VarType::Variant, {}},
    }};

TEST(PrepareCall, ChecksMembersCountsAndConvertsArguments) {
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. An empty
    // Variant converts to 0, but empty text is a type mismatch. 3e10 is beyond the 32-bit limit of
    // 2147483647, and 40000 beyond the 16-bit limit of 32767, so both overflow. Operation 9 asked
    // for as a property is not found although the number exists, while a combined kind finds
    // property 2.
    struct Case {
        DISPID id;
        uint16_t kind;
        std::vector<Variant> args;
        HRESULT status;
        Variant first;  // the converted first argument on success
    } cases[] = {
        {9, DISPATCH_METHOD, {Variant::Text("127000")}, S_OK, Variant::Int32(127000)},
        {9, DISPATCH_METHOD, {Variant::Text("2.5")}, S_OK, Variant::Int32(2)},
        {9, DISPATCH_METHOD, {Variant::Text("3.5")}, S_OK, Variant::Int32(4)},
        {9, DISPATCH_METHOD, {Variant::Double(-0.5)}, S_OK, Variant::Int32(0)},
        {9, DISPATCH_METHOD, {Variant()}, S_OK, Variant::Int32(0)},
        {9, DISPATCH_METHOD, {Variant::Text("")}, DISP_E_TYPEMISMATCH, {}},
        {9, DISPATCH_METHOD, {Variant::Text("loud")}, DISP_E_TYPEMISMATCH, {}},
        {9, DISPATCH_METHOD, {Variant::Double(3e10)}, DISP_E_OVERFLOW, {}},
        {9, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, {}},
        {9, DISPATCH_METHOD, {Variant(), Variant()}, DISP_E_BADPARAMCOUNT, {}},
        {9, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, {}},
        {77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, {}},
        {10, DISPATCH_METHOD, {Variant::Int32(5), Variant::Text("35")}, S_OK, Variant::Text("5")},
        {10, DISPATCH_METHOD, {Variant::Text("a"), Variant::Int32(40000)}, DISP_E_OVERFLOW, {}},
        {2, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, S_OK, {}},
    };
    for (Case& c : cases) {
        std::vector<Variant> before = c.args;
        const FuncDesc* f = nullptr;
        std::vector<Variant> out;
        HRESULT hr =
            PrepareCall(kIface, c.id, c.kind,
                        DispParams{c.args.data(), static_cast<uint32_t>(c.args.size())}, &f, &out);
        EXPECT_EQ(hr, c.status) << c.id << " " << (c.args.empty() ? "" : c.args[0].GetText());
        EXPECT_EQ(c.args, before);  // the caller's arguments are left alone
        // A successful call without arguments leaves nothing to compare, as with property 2.
        if (hr == S_OK && !out.empty()) {
            EXPECT_EQ(out[0], c.first);
        }
    }
}

TEST(Activation, OnlyLibrariesInTrustedFoldersAreLoadable) {
    fs::path root = fs::temp_directory_path() / ("vornic-com-" + std::to_string(getpid()));
    fs::create_directories(root / "trusted");
    fs::create_directories(root / "elsewhere");
    // The content does not matter: IsTrustedLibrary never opens the file, so one letter is enough.
    std::ofstream(root / "trusted" / "libgood.so") << "x";
    std::ofstream(root / "elsewhere" / "libevil.so") << "x";
    fs::create_symlink(root / "elsewhere" / "libevil.so", root / "trusted" / "liblink.so");
    std::vector<fs::path> folders{root / "trusted"};
    EXPECT_TRUE(IsTrustedLibrary(root / "trusted" / "libgood.so", folders));
    // The ".." is resolved before the folders are compared, so a detour through another folder
    // does no harm.
    EXPECT_TRUE(IsTrustedLibrary(root / "elsewhere" / ".." / "trusted" / "libgood.so", folders));
    EXPECT_FALSE(IsTrustedLibrary(root / "elsewhere" / "libevil.so", folders));
    // The link lies in the trusted folder but its target does not, and the target decides.
    EXPECT_FALSE(IsTrustedLibrary(root / "trusted" / "liblink.so", folders));
    EXPECT_FALSE(IsTrustedLibrary(root / "trusted" / "missing.so", folders));
    EXPECT_FALSE(IsTrustedLibrary(root / "trusted", folders));
    fs::remove_all(root);
    EXPECT_EQ(TrustedLibraryFolders().front(), ProgramFolder());
}

TEST(Activation, ProgIdLookup) {
    fs::path file = fs::temp_directory_path() / ("vornic-com-reg-" + std::to_string(getpid()));
    {
        // The inner block ends the Registry's life before its file is removed.
        registry::Registry reg(file);
        CLSID id;
        EXPECT_EQ(CLSIDFromText(reg, "Nope.Nothing", &id), REGDB_E_CLASSNOTREG);
        reg.SetString(registry::HKEY_CLASSES_ROOT, "Some.Thing\\CLSID", "",
                      "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D7431}");
        reg.SetString(registry::HKEY_CLASSES_ROOT, "Bad.Thing\\CLSID", "", "garbage");
        ASSERT_EQ(CLSIDFromText(reg, "Some.Thing", &id), S_OK);
        EXPECT_EQ(id.Data1, 0x6B8DAF1Fu);
        EXPECT_EQ(CLSIDFromText(reg, "Bad.Thing", &id), CO_E_CLASSSTRING);
        // The leading brace alone selects the identifier route, so this is malformed text and not
        // an unknown ProgID.
        EXPECT_EQ(CLSIDFromText(reg, "{broken", &id), CO_E_CLASSSTRING);
        // Not registered and not served by anything beside the program.
        void* out = nullptr;
        // With no registration, GetClassObject goes on to scan the trusted folders and returns its
        // initial status when no library there answers.
        EXPECT_EQ(CreateInstance(reg, GUID{0xDEAD, 1, 2, {}}, IID_IDispatch, &out),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(out, nullptr);
    }
    fs::remove(file);
}

}  // namespace
}  // namespace vornic::com
