// A layout library whose document has odd numbers and texts, missing
// elements and comments between the elements the query object walks.
extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() {
  // The document mixes shapes a reader has to get through. Texts are padded with whitespace, split
  // by a child element, CDATA or a comment, or left empty. Numbers carry units, signs, a leading
  // zero or no digits, or go beyond 32 bits next to the exact 32-bit limits. Pictures lacks
  // InOutLamps, and a range without EndAddr sits between two whole ones. Module nodes appear with
  // and without the PRE_ prefix, or with it twice, and with missing points or IsSpecModule set to
  // 1, 0, 2 or absent. One series has empty sections, and another has lowercase areas and
  // addresses outside 16 bits.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Odd layout for tests. -->
<Modules>
  <!-- A comment is no series. -->
  <Odd>
    <Pictures>
      <LeftSide>
        Left Side
      </LeftSide>
      <SysStates>Sys<b>tem</b><![CDATA[ <States>]]></SysStates>
      <RightSide>Right</RightSide>
      <Extension/>
    </Pictures>
    <Positions>
      <ModuleName_X>  42px</ModuleName_X>
      <ModuleName_Y>-17</ModuleName_Y>
      <Space_SysText>+8</Space_SysText>
      <SysText_X>abc</SysText_X>
      <SysText_Y></SysText_Y>
      <SysLed_X>99999999999999999999</SysLed_X>
      <SysLed_Y>-99999999999999999999</SysLed_Y>
      <SysLed_W>2147483647</SysLed_W>
      <SysLed_H>-2147483648</SysLed_H>
    </Positions>
    <Specials>
      <ModuleID>1<!-- split -->2</ModuleID>
      <HasBatt>-3</HasBatt>
      <LedRows>01</LedRows>
    </Specials>
    <FlashSize>
      <UCodeLen>1</UCodeLen>
      <SysLen>2</SysLen>
      <DBLen>3</DBLen>
    </FlashSize>
    <SoftElement>
      <X><StartAddr>0</StartAddr><EndAddr>7</EndAddr></X>
      <Broken><StartAddr>0</StartAddr></Broken>
      <After><StartAddr>0</StartAddr><EndAddr>1</EndAddr></After>
    </SoftElement>
    <MainModule>
      <!-- A comment is no module. -->
      <PRE_A1><InPoint>1</InPoint></PRE_A1>
      <Plain><InPoint>2</InPoint><OutPoint>3</OutPoint></Plain>
      <PRE_PRE_B><InPoint>4</InPoint><OutPoint>5</OutPoint></PRE_PRE_B>
    </MainModule>
    <ExtendModule>
      <PRE_E1><IsSpecModule>1</IsSpecModule></PRE_E1>
      <PRE_E2><IsSpecModule>0</IsSpecModule></PRE_E2>
      <PRE_E3/>
      <PRE_E4><IsSpecModule>2</IsSpecModule></PRE_E4>
    </ExtendModule>
  </Odd>
  <Empty>
    <SoftElement/>
    <MainModule/>
    <ExtendModule/>
  </Empty>
  <Octal>
    <SoftElement>
      <x><StartAddr>8</StartAddr><EndAddr>15</EndAddr></x>
      <y><StartAddr>8</StartAddr><EndAddr>15</EndAddr></y>
      <Q><StartAddr>8</StartAddr><EndAddr>10</EndAddr></Q>
      <W><StartAddr>65537</StartAddr><EndAddr>-1</EndAddr></W>
    </SoftElement>
  </Octal>
</Modules>
)";
}
