// The modal window that saves a drawing on a thread of its own and shows the progress of the kit's
// write; a failed save is reported in a box over it. It cannot be closed while the save runs: its
// caller goes on with the drawing as soon as it returns.
#pragma once

#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/CadSaveJob.h"

class CODAThreadHelper;

class CCadSaveProgressWnd : public CShellBox {
public:
    CCadSaveProgressWnd();
    ~CCadSaveProgressWnd() override;

    const wchar_t* GetWndClassName() override { return L"QZQJ_CadSaveProgressWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Saves db into path; 1 when the file was saved, 2 when it was not.
    static int Start(HWND owner, OdDbDatabasePtr db, OdSmartPtr<CQZDbHostAppServices> services,
                     const std::wstring& path, int saveType, int version);

    // The progress of the kit's report: conversion (3) takes the first 30 %, writing (4) the rest.
    static double ProgressOf(int phaseKind, int percent, double current);

    XPtr<CXFrame> StHint, PcProgress;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int, CXElement*, INT_PTR) override { return 0; }

private:
    int Run(HWND owner);
    void OnCompleted();

    std::shared_ptr<TSaveJob> m_job;
    OdSmartPtr<CQZDbHostAppServices> m_services;
    std::shared_ptr<CODAThreadHelper> m_thread;
    bool m_running = false;
};

// The failure box of a save; replaceable for tests.
void SetSaveFailureBox(std::function<void(HWND owner, const std::wstring& text)> box);
