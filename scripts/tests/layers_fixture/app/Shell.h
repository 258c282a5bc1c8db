#pragma once
void shellStart();
