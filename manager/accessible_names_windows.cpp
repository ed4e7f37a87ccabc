// Windows's accessibility (MSAA, and UI Automation on top of it) names a
// native control after the static text created just before it, which in this
// window's creation order is often the wrong one. Dynamic annotation sets
// the name a control reports instead. Tools find a control by its control id,
// so the window names need no part here. Without the accessibility service
// (it is missing on some stripped-down systems) the controls keep the names
// Windows gives them.
#include "manager/accessible_names.h"

#include <initguid.h>  // the service's class and property ids defined here
#include <oleacc.h>
#include <wx/window.h>

namespace {

class PropertyService {
public:
    PropertyService()
    {
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                    reinterpret_cast<void**>(&service_))))
            service_ = nullptr;
    }
    ~PropertyService()
    {
        if (service_) service_->Release();
    }
    PropertyService(const PropertyService&) = delete;
    PropertyService& operator=(const PropertyService&) = delete;

    void SetName(HWND control, const wxString& name)
    {
        if (service_) service_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, name.wc_str());
    }

private:
    IAccPropServices* service_ = nullptr;
};

}  // namespace

void PrepareAccessibility(wxWindow&) {}

void LabelControl(wxWindow& label, wxWindow& control)
{
    NameControl(control, label.GetLabel());
}

void NameControl(wxWindow& control, const wxString& name)
{
    PropertyService().SetName(control.GetHWND(), name);
}
