// The viewer's settings in qjConfig.ini: window placement, view switches, measure, markup, print and
// export defaults, window sizes and the group the settings window edits. Users read the members
// directly, change one and call Save when a person changed it (never on a zoom or pan: values that
// follow the view wait in memory for the next save or the exit); Load runs once when the viewer starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ConfigMgrBase.h"

// The settings-window group; booleans are 1 or 0, colours COLORREF, colour indices 0..255.
struct TPVSettingData {
    int isassoccadfile{};
    std::wstring odavdname{};
    int measurelineclr{};
    int measurelineclrindex{};
    int measuretextclr{};
    int measuretextclrindex{};
    int measureautosize{};
    float measurearrowheadsize{};
    float measuretextsize{};
    int measureprecision{};
    int measurescalenum{};
    int measurescaleden{};
    int isshowmeasureresultwnd{};
    int issavemeasureent{};
    int onlyviewportformodel{};
    int isautobackup{};
    int backuptinterval{};
    int backupmaxcount{};
    int backupmaxday{};
    std::wstring backuppath{};
    int saveversion{};
};

class CPVConfigMgr : public CConfigMgrBase, public CSingletonBase<CPVConfigMgr> {
public:
    // Members hold the values a never-loaded manager shows; the default backup folder is created.
    CPVConfigMgr();
    ~CPVConfigMgr() override = default;

    // Reads every key (absent keys take their load defaults), then corrects values a hand-edited
    // file may carry. Always 1.
    int Load();
    // Writes the keys whose values changed since the last load or save, in one replacement of the
    // file; writes nothing when none did. Always 1.
    int Save();

    static void GetDefaultSettingData(TPVSettingData& data);
    std::shared_ptr<TPVSettingData> GetSettingData() const;
    // Copies without saving; callers Save next.
    void SetSettingData(std::shared_ptr<TPVSettingData> data);
    // <public documents>/<data folder>/Backup, created on the way.
    static std::wstring GetDefaultBackupFolder();
    static std::wstring GetFilePath();

    std::wstring openifinitialdir{};
    int maxmainwnd{};
    int mainwndwidth{};
    int mainwndheight{};
    int bkgclr{};
    int ismeasurelenaligned{};
    int ismeasureangulartl{};
    int ismeasureregionfill{};
    int ismeasureregiondefaultunit{};
    int measureareamode{};
    int measureperimetermode{};
    int ismpeachsegdim{};
    int ismpltotaldim{};
    int ismpleachsegdim{};
    int isshowgrip{};
    int isdisplaylineweight{};
    int isenablegripsnap{};
    std::wstring lastusedprintname{};
    std::wstring lastusedppapersize{};
    int isportraitofpaper{};
    int printcolortype{};
    int isfittopaper{};
    int printenablelw{};
    int isusegdiprint{};
    int ismmunitforcstmscale{};
    float numeratorforcstmscale{};
    float denominatorforcstmscale{};
    int lineclrfortopdf{};
    int bkgclrfortopdf{};
    float lineweightfortopdf{};
    int papersizetypefortopdf{};
    int isportraitfortopdf{};
    std::wstring dstpathfortopdf{};
    int ismergemvrtoonepdffile{};
    int lineclrfortoimg{};
    int bkgclrfortoimg{};
    float lineweightfortoimg{};
    int qualityfortoimg{};
    std::wstring imgfileextfortoimg{};
    std::wstring dstpathfortoimg{};
    std::wstring textfontname{};
    int textisbold{};
    int textisitalics{};
    int textclr{};
    int isautotextfontheight{};
    float textfontheight{};
    int mtextalitype{};
    float mtextlinespacingf{};
    float mtextcharspacingf{};
    int ismtextsingleclr{};
    int cloudlinetype{};
    int cloudlineclr{};
    int isautocloudlinearclen{};
    float cloudlinearclen{};
    int dimshapefillclr{};
    int leadertalitype{};
    int leaderhstype{};
    int mleadertalitype{};
    int mleaderfangletype{};
    int mleaderhstype{};
    int ltleadertalitype{};
    int ltleaderhascircpt{};
    int selentitymode{};
    int nohintforclosecurlayer{};
    int islinecontinuousdraw{};
    int islineahsautosize{};
    float linearrowheadsize{};
    int isonearrowheadonhead{};
    int allowmorecadcmpwnd{};
    int layerwndwidth{};
    int layerwndheight{};
    int measurelayerwndwidth{};
    int measurelayerwndheight{};
    int xrefwndwidth{};
    int xrefwndheight{};
    int hatchcetype{};
    int hatchcfillclr{};
    int hatchcntransp{};
    int issamescalexref{};
    int issetposonviewxref{};
    int issetrotonviewxref{};
    int isattachmentxref{};
    TPVSettingData m_settingData{};

private:
    std::vector<std::wstring> KeyTexts();

    CConfigKeyTable m_keyTable;
};
