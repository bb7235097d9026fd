#pragma once
// Opens and closes the balance-schema tables (creating what is missing),
// then checks the heap and hands free memory back.
void CHKFLBILINDEX();
