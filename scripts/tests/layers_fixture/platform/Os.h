#pragma once
int osPageSize();
