// A layout library for the Qt-free simulator tests, with what the shipped
// document has no example of: a series without extension slots, and a
// special extension module whose entry also lists points. Its RV30 is the
// shipped one otherwise, so that a project of it runs on the engine.
extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<Modules>
  <RV30>
    <Pictures>
      <LeftSide>RV30_Left</LeftSide>
      <SysStates>RV30_Sys</SysStates>
      <InOutLamps>RV30_InOut</InOutLamps>
      <RightSide>RV30_Right</RightSide>
      <Extension>RV30_Ext</Extension>
    </Pictures>
    <Positions>
      <ModuleName_X>68</ModuleName_X>
      <ModuleName_Y>160</ModuleName_Y>
      <Space_SysText>41</Space_SysText>
      <SysText_X>36</SysText_X>
      <SysText_Y>123</SysText_Y>
      <SysLed_X>29</SysLed_X>
      <SysLed_Y>108</SysLed_Y>
      <SysLed_W>14</SysLed_W>
      <SysLed_H>8</SysLed_H>
    </Positions>
    <Specials>
      <ModuleID>110</ModuleID>
      <HasBatt>0</HasBatt>
      <LedRows>1</LedRows>
      <MaxExtNum>0</MaxExtNum>
    </Specials>
    <FlashSize>
      <UCodeLen>24676</UCodeLen>
      <SysLen>5220</SysLen>
      <DBLen>9316</DBLen>
      <DBSrcLen>0</DBSrcLen>
      <POUTableLen>4196</POUTableLen>
      <GVTLen>4196</GVTLen>
      <SaveElemLen>1124</SaveElemLen>
    </FlashSize>
    <SoftElement>
      <X><StartAddr>0</StartAddr><EndAddr>127</EndAddr></X>
      <Y><StartAddr>0</StartAddr><EndAddr>127</EndAddr></Y>
      <M><StartAddr>0</StartAddr><EndAddr>2047</EndAddr></M>
      <LM><StartAddr>0</StartAddr><EndAddr>63</EndAddr></LM>
      <SM><StartAddr>0</StartAddr><EndAddr>255</EndAddr></SM>
      <S><StartAddr>0</StartAddr><EndAddr>1023</EndAddr></S>
      <T><StartAddr>0</StartAddr><EndAddr>255</EndAddr></T>
      <C><StartAddr>0</StartAddr><EndAddr>255</EndAddr></C>
      <D><StartAddr>0</StartAddr><EndAddr>7999</EndAddr></D>
      <Z><StartAddr>0</StartAddr><EndAddr>15</EndAddr></Z>
      <V><StartAddr>0</StartAddr><EndAddr>63</EndAddr></V>
      <SD><StartAddr>0</StartAddr><EndAddr>255</EndAddr></SD>
    </SoftElement>
    <MainModule>
      <PRE_2416QXA><InPoint>24</InPoint><OutPoint>16</OutPoint></PRE_2416QXA>
    </MainModule>
    <ExtendModule>
      <PRE_0808QXA><IsSpecModule>0</IsSpecModule><InPoint>8</InPoint><OutPoint>8</OutPoint></PRE_0808QXA>
      <PRE_AD88><IsSpecModule>1</IsSpecModule><InPoint>8</InPoint><OutPoint>8</OutPoint></PRE_AD88>
    </ExtendModule>
  </RV30>
</Modules>
)";
}
