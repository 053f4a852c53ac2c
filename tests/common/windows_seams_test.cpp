// The Windows calls of the platform seams that need no Qt, run under Windows
// (or Wine): the logged-on user and computer name, and the switch of a
// window's input method to Hangul.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <cwchar>
#include <string>

#include "common/logon_windows.h"
#include "common/ui/hangul_ime_windows.h"

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t buf[512];
  const DWORD n = GetEnvironmentVariableW(name, buf, 512);
  return n > 0 && n < 512 ? std::wstring(buf, n) : std::wstring();
}

TEST(windows_Logon, TheUserAndComputerAreTheOnesWindowsNamesInTheEnvironment) {
  const std::wstring user = velmo::platform::windows::user_name();
  const std::wstring machine = velmo::platform::windows::computer_name();
  ASSERT_FALSE(user.empty());
  ASSERT_FALSE(machine.empty());
  EXPECT_EQ(_wcsicmp(user.c_str(), environment(L"USERNAME").c_str()), 0);
  EXPECT_EQ(_wcsicmp(machine.c_str(), environment(L"COMPUTERNAME").c_str()), 0);
  EXPECT_EQ(user.find(L'\0'), std::wstring::npos);  // no terminating NUL carried along
}

TEST(windows_HangulIme, AWindowOfTheProgramSwitchesToHangul) {
  HWND hwnd = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 30, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) GTEST_SKIP() << "no window station to make a window in";
  const bool switched = velmo::windows::switch_to_hangul(hwnd);
  HIMC imc = ImmGetContext(hwnd);
  if (!imc) {
    DestroyWindow(hwnd);
    GTEST_SKIP() << "no input method context here";
  }
  EXPECT_TRUE(switched);
  DWORD conversion = 0, sentence = 0;
  ASSERT_TRUE(ImmGetConversionStatus(imc, &conversion, &sentence));
  EXPECT_TRUE(conversion & IME_CMODE_HANGUL);
  EXPECT_TRUE(ImmGetOpenStatus(imc));
  ImmReleaseContext(hwnd, imc);
  DestroyWindow(hwnd);
  EXPECT_FALSE(velmo::windows::switch_to_hangul(nullptr));
}

}  // namespace
