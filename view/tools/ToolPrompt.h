// The prompt a tool writes into its view's hint bar, and hiding the bar when a step or the tool ends;
// both give the keyboard focus back to the view. Without a view nothing happens.
#pragma once

class ICadViewWndBase;

void ShowToolPrompt(ICadViewWndBase* view, const wchar_t* text);
void HideToolPrompt(ICadViewWndBase* view);
